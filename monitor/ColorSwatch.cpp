#include "monitor/ColorSwatch.h"

#include <QPainter>
#include <qdrawutil.h>

CColorSwatch::CColorSwatch(QWidget* parent) : QPushButton(parent) {}

void CColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    painter.fillRect(client, QColor(GetRValue(m_crColor), GetGValue(m_crColor), GetBValue(m_crColor)));
    // Outer and inner sunken borders on all four sides.
    qDrawWinPanel(&painter, client, palette(), true, nullptr);
}
