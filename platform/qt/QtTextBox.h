#pragma once
// Shows the system's text boxes as a modal Qt dialog: a read-only text area
// that scrolls, and OK, at a fixed size however long the text is.
#include <QString>

#include <memory>

class QDialog;
class QWidget;

// The dialog, not yet shown (tests look at it; the installed handler runs it).
std::unique_ptr<QDialog> CreateTextBox(const QString& text, const QString& caption, QWidget* parent);

void InstallQtTextBox();
