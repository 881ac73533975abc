/*
 * Keeps a window's client rectangle, with the frame around it, inside the free area of a screen.
 * The free functions are plain rectangle arithmetic; the class feeds them the window's geometry,
 * frame and screen and applies the result. Place fits at once and arms m_bAwaitingFrame. While
 * that is set, the event filter fits again on show and once more after the native window's first
 * exposure, which clears it.
 */
#include "app/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace screenfit {

QSize ClientRoom(const QRect& available, const QMargins& frame)
{
    // A frame larger than the free area would give a negative size, so it is raised to zero. With
    // 1920x1080 free and the assumed frame, the room is 1904x1040.
    return available.marginsRemoved(frame).size().expandedTo(QSize(0, 0));
}

QRect FitInto(const QRect& client, const QMargins& frame, const QRect& available, const QSize& minimum)
{
    QSize size = client.size();
    if (size.width() <= 0 || size.height() <= 0)
        size = minimum;
    // The minimum is applied last and so wins over the room when the two conflict.
    size = size.boundedTo(ClientRoom(available, frame)).expandedTo(minimum);

    // The room starts where the client may start, at (8, 32) for a free area at (0, 0). A client
    // 800 wide at x = 1500 is pulled back to 8 + 1904 - 800 = 1112.
    const QRect room = available.marginsRemoved(frame);
    // Right and bottom edges first, so that the top left wins where the window is too large.
    const int x = std::max(std::min(client.x(), room.x() + room.width() - size.width()), room.x());
    const int y = std::max(std::min(client.y(), room.y() + room.height() - size.height()), room.y());
    return QRect(QPoint(x, y), size);
}

QRect CentreIn(const QSize& client, const QMargins& frame, const QRect& available)
{
    // The framed size is centred, then the corner is moved in to the client's. For 800x600 in
    // 1920x1080 with the assumed frame, the corner is (552, 220) and the client starts at (560,
    // 252).
    const QSize framed = client.grownBy(frame);
    const QPoint corner(available.x() + (available.width() - framed.width()) / 2,
                        available.y() + (available.height() - framed.height()) / 2);
    return QRect(corner + QPoint(frame.left(), frame.top()), client);
}

}  // namespace screenfit

CScreenFit::CScreenFit(QWidget& window) : m_window(window)
{
    m_window.installEventFilter(this);
}

QMargins CScreenFit::Frame() const
{
    const QWindow* native = m_window.windowHandle();
    // All-zero margins count as not framed yet.
    if (native && !native->frameMargins().isNull())
        return native->frameMargins();
    return screenfit::kAssumedFrame;
}

QRect CScreenFit::Available() const
{
    const QScreen* screen = m_window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void CScreenFit::Place(Placement placement)
{
    Fit(placement);
    // Until it has been on the screen once, its frame is a guess.
    m_bAwaitingFrame = true;
    WatchNativeWindow();
}

void CScreenFit::Fit(Placement placement)
{
    // The geometry in these states is not the person's choice of place, so it is left alone.
    if (m_window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QRect available = Available();
    if (available.isEmpty())
        return;
    const QMargins frame = Frame();
    QRect client = m_window.geometry();
    if (placement == Placement::Centred)
        client =
            screenfit::CentreIn(client.size().boundedTo(screenfit::ClientRoom(available, frame)), frame, available);
    const QRect fitted = screenfit::FitInto(client, frame, available, m_window.minimumSize());
    if (fitted != m_window.geometry())
        m_window.setGeometry(fitted);
}

void CScreenFit::WatchNativeWindow()
{
    if (QWindow* native = m_window.windowHandle())
        native->installEventFilter(this);  // installing twice keeps one
}

bool CScreenFit::eventFilter(QObject* watched, QEvent* e)
{
    if (!m_bAwaitingFrame)
        return false;
    if (watched == &m_window && e->type() == QEvent::Show) {
        WatchNativeWindow();  // its native window exists from now on
        Fit(Placement::AsItIs);
    } else if (watched == m_window.windowHandle() && e->type() == QEvent::Expose &&
               m_window.windowHandle()->isExposed()) {
        // Mapped: the window manager has framed it and says with what. Fitted
        // once the exposure is handled, not inside it.
        m_bAwaitingFrame = false;
        QTimer::singleShot(0, this, [this] { Fit(Placement::AsItIs); });
    }
    // The filter only watches, so the events still reach the window.
    return false;
}
