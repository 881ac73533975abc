#include "monitor/ColorSwatch.h"

#include <QPainter>
#include <qdrawutil.h>

CColorSwatch::CColorSwatch(QWidget* parent) : QPushButton(parent) {}

void CColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    QColor patch(GetRValue(m_crColor), GetGValue(m_crColor), GetBValue(m_crColor));
    if (!isEnabled()) {
        // A swatch that does not react looks it: its colour faded into the
        // disabled button face and hatched, visible on a white patch too.
        const QColor face = palette().color(QPalette::Disabled, QPalette::Button);
        patch.setRgb((patch.red() + 2 * face.red()) / 3, (patch.green() + 2 * face.green()) / 3,
                     (patch.blue() + 2 * face.blue()) / 3);
        painter.fillRect(client, patch);
        painter.fillRect(client, QBrush(palette().color(QPalette::Disabled, QPalette::Mid), Qt::BDiagPattern));
    } else {
        painter.fillRect(client, patch);
    }
    // Outer and inner sunken borders on all four sides.
    qDrawWinPanel(&painter, client, palette(), true, nullptr);
}
