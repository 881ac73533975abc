/*
 * Draws up to four sample series over one time axis and lets the mouse move two cursors among
 * their samples. SetChannels binds each shown channel to a graph and an axis; the entries it
 * leaves null in m_valueAxis tell Fit and SetCursor which channels to skip. The mouse handlers
 * keep a grabbed cursor to themselves and hand pans and Shift rectangles to QCustomPlot. Cursor
 * moves end in SetCursor, which snaps, repositions the lines and emits CursorsMoved. SetChannels,
 * Fit and SetCursor do not replot, so their callers must.
 */
#include "monitor/AnalysisPlot.h"

#include "monitor/HistoryReadings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QColor kPlotArea(46, 89, 121);  // the colours of the monitor's plot
const QColor kMargin(160, 164, 167);
const QColor kCursorColor[2] = {QColor(0, 255, 255), QColor(255, 0, 255)};
// Samples and cursors are held in milliseconds, plot keys in seconds: 2500 ms is drawn at key 2.5.
constexpr double kMsPerKey = 1000;  // the time axis is in seconds

void StyleAxis(QCPAxis* axis, const QColor& color)
{
    axis->setBasePen(QPen(color));
    axis->setTickPen(QPen(color));
    axis->setSubTickPen(QPen(color));
    axis->setTickLabelColor(color);
    axis->setLabelColor(color);
}

}  // namespace

CAnalysisPlot::CAnalysisPlot(QWidget* parent) : QCustomPlot(parent)
{
    setBackground(kMargin);
    axisRect()->setBackground(kPlotArea);
    xAxis->setLabel(QStringLiteral("Time (s)"));
    xAxis->grid()->setPen(QPen(Qt::black, 0, Qt::DotLine));
    // The order is the order of filling: the first shown channel gets the left axis, the second
    // the right, then the inner two. There are as many slots as channels, so SetChannels cannot
    // run past the end.
    m_axisSlots = {yAxis, yAxis2, axisRect()->addAxis(QCPAxis::atLeft), axisRect()->addAxis(QCPAxis::atRight)};
    for (QCPAxis* axis : m_axisSlots) {
        axis->setVisible(false);
        axis->grid()->setVisible(false);
    }
    yAxis->grid()->setPen(QPen(Qt::black, 0, Qt::DotLine));

    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    axisRect()->setRangeDrag(Qt::Horizontal);
    axisRect()->setRangeDragAxes({xAxis}, {});
    // The wheel zooms time only; the rectangle zooms time and every value axis.
    axisRect()->setRangeZoom(Qt::Horizontal);
    axisRect()->setRangeZoomAxes({xAxis}, {m_axisSlots.begin(), m_axisSlots.end()});
    selectionRect()->setPen(QPen(Qt::white, 1, Qt::DashLine));
    selectionRect()->setBrush(QColor(255, 255, 255, 40));

    for (int c = 0; c < kChannels; ++c) {
        m_graph[static_cast<size_t>(c)] = addGraph(xAxis, yAxis);
        m_graph[static_cast<size_t>(c)]->setVisible(false);
    }
    for (size_t k = 0; k < 2; ++k) {
        auto* line = new QCPItemStraightLine(this);
        line->setPen(QPen(kCursorColor[k], 1, Qt::DashLine));
        line->setClipToAxisRect(true);
        m_cursorLine[k] = line;
        auto* label = new QCPItemText(this);
        label->setText(k == 0 ? QStringLiteral("A") : QStringLiteral("B"));
        label->setColor(kCursorColor[k]);
        label->setPositionAlignment(Qt::AlignTop | Qt::AlignLeft);
        // The label follows the time axis in x but hangs at a fixed share of the plot's height in
        // y, so zooming a value axis does not move it.
        label->position->setTypeX(QCPItemPosition::ptPlotCoords);
        label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        label->setClipToAxisRect(true);
        m_cursorLabel[k] = label;
    }
    PlaceCursorLines();
}

// Keeps the series pointers, which Fit and SetCursor read later, so the series must outlive their
// use here. Shown channels are packed into the axis slots: with just channels 0 and 2 shown, they
// take the left and right axes.
void CAnalysisPlot::SetChannels(const std::array<Channel, kChannels>& channels)
{
    m_channels = channels;
    for (QCPAxis* axis : m_axisSlots)
        axis->setVisible(false);
    int shown = 0;
    for (size_t c = 0; c < kChannels; ++c) {
        const Channel& ch = m_channels[c];
        QCPGraph* graph = m_graph[c];
        if (ch.signal <= 0 || !ch.series) {
            graph->data()->clear();
            graph->setVisible(false);
            m_valueAxis[c] = nullptr;
            continue;
        }
        QCPAxis* axis = m_axisSlots[static_cast<size_t>(shown++)];
        axis->setVisible(true);
        axis->setLabel(QStringLiteral("CN%1 %2").arg(c + 1).arg(ch.label));
        StyleAxis(axis, ch.color);
        m_valueAxis[c] = axis;
        graph->setValueAxis(axis);
        graph->setPen(QPen(ch.color, ch.width));
        graph->setName(ch.label);
        graph->setVisible(true);
        // Times are kept sorted by the history, so the data needs no sort.
        QVector<QCPGraphData> points(static_cast<qsizetype>(ch.series->timeMs.size()));
        for (size_t i = 0; i < ch.series->timeMs.size(); ++i)
            points[static_cast<qsizetype>(i)] = {static_cast<double>(ch.series->timeMs[i]) / kMsPerKey,
                                                 static_cast<double>(ch.series->value[i])};
        // The true promises data sorted by key, which QCustomPlot's searches depend on; unsorted
        // times would draw wrongly.
        graph->data()->set(points, true);
    }
    PlaceCursorLines();
}

void CAnalysisPlot::Fit()
{
    // Starting from reversed extremes leaves first above last when no shown channel has a sample,
    // which the range choice below tests.
    double first = std::numeric_limits<double>::max(), last = std::numeric_limits<double>::lowest();
    for (size_t c = 0; c < kChannels; ++c) {
        const Channel& ch = m_channels[c];
        if (!m_valueAxis[c] || ch.series->value.empty())
            continue;
        first = std::min(first, static_cast<double>(ch.series->timeMs.front()));
        last = std::max(last, static_cast<double>(ch.series->timeMs.back()));
        const auto [lo, hi] = std::minmax_element(ch.series->value.begin(), ch.series->value.end());
        double low = *lo, high = *hi;
        // Values from -30 to 80 become -80 to 80 here; the pad is then 8, giving an axis from -88
        // to 88.
        if (ch.symmetric) {
            high = std::max(std::abs(low), std::abs(high));
            low = -high;
        }
        // The floor of 5 keeps a flat line off a zero-height range: a constant 12 gets 7 to 17.
        const double pad = std::max((high - low) * 0.05, 5.0);
        m_valueAxis[c]->setRange(low - pad, high + pad);
    }
    // Without samples the axis shows 0 to 10 s. A lone sample at 4000 ms gets 4.000 to 4.001 s,
    // since a range needs some width.
    if (first > last)
        xAxis->setRange(0, 10);
    else
        xAxis->setRange(first / kMsPerKey, std::max(last, first + 1) / kMsPerKey);
    PlaceCursorLines();
}

// Hidden channels are passed as null, so the cursor does not snap to samples that cannot be seen.
// CursorsMoved goes out even when the snapped time is the same as before.
void CAnalysisPlot::SetCursor(int which, double timeMs)
{
    std::array<const CSampleHistory::Series*, kChannels> series{};
    for (size_t c = 0; c < kChannels; ++c)
        series[c] = m_valueAxis[c] ? m_channels[c].series : nullptr;
    m_cursorMs[static_cast<size_t>(which)] = history::SnapTime(series, timeMs);
    PlaceCursorLines();
    emit CursorsMoved();
}

double CAnalysisPlot::CursorPixel(int which) const
{
    return xAxis->coordToPixel(m_cursorMs[static_cast<size_t>(which)] / kMsPerKey);
}

double CAnalysisPlot::PixelToMs(double x) const
{
    return xAxis->pixelToCoord(x) * kMsPerKey;
}

void CAnalysisPlot::PlaceCursorLines()
{
    for (size_t k = 0; k < 2; ++k) {
        const double key = m_cursorMs[k] / kMsPerKey;
        // A straight line item runs on through both points, so two different heights at one key
        // are enough for a vertical line across the plot.
        m_cursorLine[k]->point1->setCoords(key, 0);
        m_cursorLine[k]->point2->setCoords(key, 1);
        m_cursorLabel[k]->position->setCoords(key, 0.01);
    }
}

// Returns -1 when neither line is in reach. The half pixel lets a distance of exactly 5 count
// while 6 does not; at equal distances cursor 0 wins, because the test is strict.
int CAnalysisPlot::CursorNear(double x) const
{
    int best = -1;
    double bestDistance = kCursorGrabPixels + 0.5;
    for (int k = 0; k < 2; ++k) {
        const double d = std::abs(CursorPixel(k) - x);
        if (d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

void CAnalysisPlot::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    m_pressPos = event->pos();
    // Shift skips the grab, so a zoom rectangle can begin right on a cursor line.
    if (m_pressed && !(event->modifiers() & Qt::ShiftModifier)) {
        m_dragCursor = CursorNear(event->position().x());
        if (m_dragCursor >= 0)
            return;  // the cursor moves, the view stays
    }
    // The mode must be set before the base handler runs, as that is where QCustomPlot decides
    // between starting a rectangle and starting a drag.
    setSelectionRectMode(event->modifiers() & Qt::ShiftModifier ? QCP::srmZoom : QCP::srmNone);
    QCustomPlot::mousePressEvent(event);
}

void CAnalysisPlot::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragCursor >= 0) {
        SetCursor(m_dragCursor, PixelToMs(event->position().x()));
        // Queued, so several moves handled before the event loop comes round share one redraw.
        replot(rpQueuedReplot);
        return;
    }
    QCustomPlot::mouseMoveEvent(event);
}

void CAnalysisPlot::mouseReleaseEvent(QMouseEvent* event)
{
    // The movement is the sum of both directions: 1 across and 1 down is still a click, 2 across
    // and 1 down is a drag.
    const bool click =
        m_pressed && (event->pos() - m_pressPos).manhattanLength() < 3 && !(event->modifiers() & Qt::ShiftModifier);
    m_pressed = false;
    // The base class did not see the press that grabbed the cursor, so it is not given the release
    // either. Returning here also keeps the end of a cursor drag from counting as a click.
    if (m_dragCursor >= 0) {
        m_dragCursor = -1;
        return;
    }
    QCustomPlot::mouseReleaseEvent(event);
    if (click) {
        const double x = event->position().x();
        // Unlike a grab, a click has no distance limit; on a tie cursor A moves.
        const int nearer = std::abs(CursorPixel(0) - x) <= std::abs(CursorPixel(1) - x) ? 0 : 1;
        SetCursor(nearer, PixelToMs(x));
        replot(rpQueuedReplot);
    }
}
