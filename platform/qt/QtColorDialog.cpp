/*
 * Installs a handler that runs a modal Qt colour dialog, splitting the initial colour into
 * channels and packing the selected one back.
 */
#include "platform/qt/QtColorDialog.h"

#include "platform/core/ColorDialog.h"

#include <QApplication>
#include <QColorDialog>

void InstallQtColorDialog()
{
    SetColorDialogHandler([](COLORREF initial, COLORREF& chosen) {
        QColorDialog dialog(QColor(GetRValue(initial), GetGValue(initial), GetBValue(initial)),
                            QApplication::activeWindow());
        dialog.setObjectName(QStringLiteral("colorDialog"));
        // On cancel the caller's colour is left as it was.
        if (dialog.exec() != QDialog::Accepted)
            return 2;  // IDCANCEL
        const QColor c = dialog.selectedColor();
        chosen = RGB(c.red(), c.green(), c.blue());
        return IDOK;
    });
}
