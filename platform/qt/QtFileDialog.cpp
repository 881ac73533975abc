/*
 * Installs a handler that answers file requests with Qt's static open and save dialogs over the
 * active window.
 */
#include "platform/qt/QtFileDialog.h"

#include "platform/core/FileDialog.h"

#include <QApplication>
#include <QFileDialog>

void InstallQtFileDialog()
{
    SetFileDialogHandler(
        [](FileDialogMode mode, const std::string& caption, const std::string& filter, const std::string& suggested) {
            const QString c = QString::fromStdString(caption);
            const QString f = QString::fromStdString(filter);
            QWidget* parent = QApplication::activeWindow();
            // A cancelled dialog returns a null QString, so the caller gets an empty path. The
            // suggested name is used for saving only.
            const QString path = mode == FileDialogMode::Open
                                     ? QFileDialog::getOpenFileName(parent, c, QString(), f)
                                     : QFileDialog::getSaveFileName(parent, c, QString::fromStdString(suggested), f);
            return path.toStdString();
        });
}
