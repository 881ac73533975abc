/*
 * Pins a window's text boxes at their current size and lets them go when that window is resized.
 * Hold stores each box's size bounds before fixing it, and Free, run from the event filter, puts
 * them back. The first Hold also gives the boxes the colour found between them. A box destroyed in
 * the meantime is skipped.
 */
#include "app/StatisticsBoxes.h"

#include <QEvent>
#include <QImage>
#include <QPalette>
#include <QPixmap>

void CStatisticsBoxes::Attach(QWidget* window, const std::vector<QWidget*>& boxes)
{
    m_window = window;
    m_boxes.clear();
    for (QWidget* box : boxes) {
        if (box)
            m_boxes.push_back({box, {}, {}});
    }
    if (window)
        window->installEventFilter(this);
}

void CStatisticsBoxes::Hold()
{
    // Holding twice would store the fixed size as the layout's bounds, and Free could then no
    // longer loosen the box.
    if (m_bHeld || !m_window || !m_window->isVisible())
        return;
    if (!m_bFilled)
        FillLikeTheirGroup();
    for (Box& box : m_boxes) {
        if (!box.widget)
            continue;
        box.min = box.widget->minimumSize();
        box.max = box.widget->maximumSize();
        box.widget->setFixedSize(box.widget->size());
    }
    m_bHeld = true;
}

void CStatisticsBoxes::Free()
{
    for (Box& box : m_boxes) {
        if (!box.widget)
            continue;
        box.widget->setMinimumSize(box.min);
        box.widget->setMaximumSize(box.max);
    }
    m_bHeld = false;
}

bool CStatisticsBoxes::eventFilter(QObject* watched, QEvent* e)
{
    // Before the layout handles the resize: it then lays the boxes out free.
    if (watched == m_window && m_bHeld && e->type() == QEvent::Resize)
        Free();
    // False passes the event on, so the window still handles its own resize.
    return false;
}

void CStatisticsBoxes::FillLikeTheirGroup()
{
    // The style may shade a group box's inside: the boxes take the colour it
    // shows between the first two of them.
    m_bFilled = true;
    if (m_boxes.size() < 2 || !m_boxes[0].widget || !m_boxes[1].widget)
        return;
    const QRect first = m_boxes[0].widget->geometry();
    const QRect second = m_boxes[1].widget->geometry();
    QWidget* group = m_boxes[0].widget->parentWidget();
    // QRect's bottom is its last row: bottom 29 and top 30 touch and leave no row to sample, while
    // top 36 gives row (29 + 36) / 2 = 32.
    if (!group || second.top() <= first.bottom() + 1)
        return;
    const QPoint between(first.center().x(), (first.bottom() + second.top()) / 2);
    const QImage pixel = group->grab(QRect(between, QSize(1, 1))).toImage();
    if (pixel.isNull())
        return;
    const QColor inside = pixel.pixelColor(0, 0);
    for (Box& box : m_boxes) {
        if (!box.widget)
            continue;
        QPalette palette = box.widget->palette();
        palette.setColor(QPalette::Window, inside);
        box.widget->setPalette(palette);
        box.widget->setAutoFillBackground(true);
    }
}
