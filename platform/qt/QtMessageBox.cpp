/*
 * Installs a handler that shows message boxes with a single OK button, so the answer is IDOK
 * however the box is closed.
 */
#include "platform/qt/QtMessageBox.h"

#include "platform/core/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

namespace {

int ShowNow(const QString& text, const QString& caption, unsigned flags)
{
    QMessageBox box(flags & MB_ICONINFORMATION ? QMessageBox::Information : QMessageBox::Warning,
                    caption.isEmpty() ? QApplication::applicationDisplayName() : caption, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
    return IDOK;
}

}  // namespace

void InstallQtMessageBox()
{
    SetMessageBoxHandler([](const std::string& text, const std::string& caption, unsigned flags) {
        const QString t = QString::fromStdString(text);
        const QString c = QString::fromStdString(caption);
        if (QThread::currentThread() == qApp->thread())
            return ShowNow(t, c, flags);
        // Queued, so the worker gets IDOK before the box is seen. The strings are captured by
        // value because the lambda runs after this call has returned.
        QMetaObject::invokeMethod(
            qApp, [t, c, flags] { ShowNow(t, c, flags); }, Qt::QueuedConnection);
        return IDOK;
    });
}
