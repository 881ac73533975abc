#pragma once
// The analysis view's plot: the history of up to four channels over one time
// axis, each on its own value axis in its own colour, with two cursors that
// snap to samples. The mouse wheel zooms the time axis about the pointer, a
// drag pans it, a drag with Shift held draws a rectangle to zoom into, and a
// cursor is dragged by its line or moved to a click (the nearer one moves).
#include "monitor/SampleHistory.h"

#include <qcustomplot.h>

#include <QColor>
#include <QString>

#include <array>

class CAnalysisPlot : public QCustomPlot {
    Q_OBJECT
public:
    static constexpr int kChannels = 4;
    static constexpr int kCursorGrabPixels = 5;

    struct Channel {
        int signal = 0;  // 0: the channel shows nothing
        QString label;
        QColor color;
        int width = 1;
        bool symmetric = false;  // a scale centred on zero, as the plot gives error signals
        const CSampleHistory::Series* series = nullptr;
    };

    explicit CAnalysisPlot(QWidget* parent = nullptr);

    // Loads the channels' samples; the view's range and the cursors stay.
    void SetChannels(const std::array<Channel, kChannels>& channels);
    const std::array<Channel, kChannels>& Channels() const { return m_channels; }
    // Everything recorded in view, each value axis fitted to its channel.
    void Fit();

    // Moves cursor 0 (A) or 1 (B) to the sample nearest `timeMs`.
    void SetCursor(int which, double timeMs);
    double CursorMs(int which) const { return m_cursorMs[static_cast<size_t>(which)]; }
    // The cursor's position in widget pixels.
    double CursorPixel(int which) const;
    double PixelToMs(double x) const;

    QCPGraph* ChannelGraph(int channel) const { return m_graph[static_cast<size_t>(channel)]; }
    QCPAxis* ValueAxis(int channel) const { return m_valueAxis[static_cast<size_t>(channel)]; }

signals:
    void CursorsMoved();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void PlaceCursorLines();
    int CursorNear(double x) const;

    std::array<Channel, kChannels> m_channels{};
    std::array<QCPGraph*, kChannels> m_graph{};
    std::array<QCPAxis*, kChannels> m_valueAxis{};
    std::array<QCPAxis*, kChannels> m_axisSlots{};  // left, right, inner left, inner right
    std::array<double, 2> m_cursorMs{};
    std::array<QCPItemStraightLine*, 2> m_cursorLine{};
    std::array<QCPItemText*, 2> m_cursorLabel{};
    int m_dragCursor = -1;
    QPoint m_pressPos;
    bool m_pressed = false;
};
