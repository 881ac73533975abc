#include "app/FocusFrame.h"

#include <QEvent>
#include <QPainter>
#include <QPen>
#include <QWidget>

namespace {

constexpr int kInset = 3;  // inside a sunken or raised edge of two pixels

}  // namespace

void CFocusFrame::Watch(QWidget* button)
{
    if (button)
        button->installEventFilter(this);
}

bool CFocusFrame::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::Paint || !watched->isWidgetType())
        return false;
    auto* button = static_cast<QWidget*>(watched);
    if (!button->hasFocus())
        return false;
    // The button paints itself first; the frame goes over it. Called through
    // QObject, event() does not come back through this filter.
    static_cast<QObject*>(button)->event(e);
    QPainter painter(button);
    const QRect frame = button->rect().adjusted(kInset, kInset, -kInset - 1, -kInset - 1);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(frame);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(frame);
    return true;
}
