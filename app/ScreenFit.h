#pragma once
// Keeping a top-level window wholly on its screen's free area
// (QScreen::availableGeometry), frame and title bar included, so that it can
// always be moved, resized and closed. Before a window manager has framed the
// window its frame is not known: a usual one is assumed, and the window is
// fitted once more as soon as the real frame is known. Where the user moves
// the window afterwards is left alone.
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

namespace screenfit {

// Borders and a title bar, as most window managers draw them.
inline constexpr QMargins kAssumedFrame{8, 32, 8, 8};

// The largest client area that fits `available` inside `frame`.
QSize ClientRoom(const QRect& available, const QMargins& frame);

// The client geometry nearest to `client` whose frame lies inside
// `available`: no larger than the room there is, no smaller than `minimum`,
// moved in from any side it crosses. When even `minimum` does not fit, the
// frame's top left corner (the title bar and its menu) stays on the screen.
QRect FitInto(const QRect& client, const QMargins& frame, const QRect& available, const QSize& minimum);

// The client geometry of that size centred in `available`, frame included.
QRect CentreIn(const QSize& client, const QMargins& frame, const QRect& available);

}  // namespace screenfit

class CScreenFit : public QObject {
public:
    explicit CScreenFit(QWidget& window);

    enum class Placement { Centred, AsItIs };
    // Fits the window now (centred or from where it stands) and once more
    // when the window manager's frame becomes known.
    void Place(Placement placement);

    // The frame the window has, or the assumed one while it has none yet.
    QMargins Frame() const;
    // The free area of the window's screen.
    QRect Available() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Fit(Placement placement);
    void WatchNativeWindow();

    QWidget& m_window;
    bool m_bAwaitingFrame = false;
};
