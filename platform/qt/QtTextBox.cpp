/*
 * Builds a dialog with a read-only text area above an OK button, and installs a handler that runs
 * it modally. Building is separate from running, so the dialog can be had without a nested loop.
 */
#include "platform/qt/QtTextBox.h"

#include "platform/core/TextBox.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

std::unique_ptr<QDialog> CreateTextBox(const QString& text, const QString& caption, QWidget* parent)
{
    // The caller owns the dialog even when it has a Qt parent; deleting it first detaches it from
    // that parent.
    auto dlg = std::make_unique<QDialog>(parent);
    dlg->setWindowTitle(caption.isEmpty() ? QApplication::applicationDisplayName() : caption);
    auto* layout = new QVBoxLayout(dlg.get());
    auto* area = new QPlainTextEdit(dlg.get());
    area->setObjectName("text");
    area->setReadOnly(true);
    area->setLineWrapMode(QPlainTextEdit::NoWrap);
    area->setPlainText(text);
    layout->addWidget(area);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dlg.get());
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg.get(), &QDialog::accept);
    layout->addWidget(buttons);
    // The area scrolls: the box keeps this size whatever the text.
    dlg->resize(640, 360);
    return dlg;
}

void InstallQtTextBox()
{
    // The temporary dialog lives until the whole expression ends, so exec() finishes before it is
    // deleted.
    SetTextBoxHandler([](const std::string& text, const std::string& caption) {
        CreateTextBox(QString::fromStdString(text), QString::fromStdString(caption), QApplication::activeWindow())
            ->exec();
    });
}
