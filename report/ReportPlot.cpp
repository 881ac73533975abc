/*
 * Draws the step plots that stand as objects in the report's text. The document's layout asks
 * intrinsicSize for the room, which comes from the character format, and later calls drawObject,
 * which finds the plot by the index in the same format and hands it to DrawStepPlot. That function
 * takes the value range from both curves, maps time and value into the rectangle and paints grid,
 * labels, curves and legend in turn, so that the curves lie over the grid. It gives the painter
 * back in the state it came in.
 */
#include "report/ReportPlot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QColor kCommandColour(0x1f, 0x4e, 0xa8);
const QColor kActualColour(0xc0, 0x30, 0x20);
constexpr int kGridLines = 4;

QString Number(double v)
{
    // No decimals from 100 up or for a whole number, otherwise two: 123.4 gives "123", 5 gives
    // "5", 0.256 gives "0.26".
    return QString::number(v, 'f', std::fabs(v) >= 100 || v == std::floor(v) ? 0 : 2);
}

}  // namespace

QSizeF CReportPlots::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    return format.property(kReportPlotSize).toSizeF();
}

void CReportPlots::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format)
{
    const int index = format.property(kReportPlotIndex).toInt();
    // An index outside the list or an entry without a step leaves the space blank.
    if (index < 0 || static_cast<size_t>(index) >= m_plots.size() || !m_plots[static_cast<size_t>(index)].step)
        return;
    const ReportPlot& plot = m_plots[static_cast<size_t>(index)];
    DrawStepPlot(*painter, rect, *plot.step, plot.command, plot.actual);
}

void DrawStepPlot(QPainter& painter, const QRectF& rect, const ReportStep& step, const QString& commandName,
                  const QString& actualName)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPointSizeF(7);
    painter.setFont(font);
    // Measured for the painter's device, so that the text height fits its resolution. The spacings
    // below are multiples of this height and scale with it.
    const QFontMetricsF metrics(font, painter.device());
    const double line = metrics.height();

    // Starts inverted, so that the first sample sets both ends; with no samples it stays inverted
    // and becomes 0 to 1 below.
    double lo = INFINITY, hi = -INFINITY;
    for (const auto* series : {&step.command, &step.actual})
        for (const TimedValue& s : *series) {
            lo = std::min(lo, s.value);
            hi = std::max(hi, s.value);
        }
    if (!(lo <= hi)) {
        lo = 0;
        hi = 1;
    }
    // A flat curve would make y() divide by zero. A constant 5 gets the range 4 to 6, and 3.9 to
    // 6.1 with the padding.
    if (hi - lo < 1e-9) {
        lo -= 1;
        hi += 1;
    }
    const double pad = (hi - lo) * 0.05;
    lo -= pad;
    hi += pad;
    const double t0 = step.fromMs;
    // At least 1 ms long, so that x() does not divide by zero.
    const double t1 = step.toMs > step.fromMs ? step.toMs : step.fromMs + 1;

    const double labelWidth = std::max(metrics.horizontalAdvance(Number(hi)), metrics.horizontalAdvance(Number(lo)));
    // Leaves 1.6 text heights above for the legend, 1.8 below for the times, and 0.6 on the right.
    const QRectF area(rect.left() + labelWidth + line * 0.6, rect.top() + line * 1.6,
                      rect.width() - labelWidth - line * 1.2, rect.height() - line * 3.4);
    auto x = [&](double t) { return area.left() + (t - t0) / (t1 - t0) * area.width(); };
    // The painter's y grows downwards, so lo lies on the bottom edge and hi on the top.
    auto y = [&](double v) { return area.bottom() - (v - lo) / (hi - lo) * area.height(); };

    // Grid, frame and the ranges.
    const double hairline = std::max(1.0, line / 20);
    painter.setPen(QPen(QColor(0xd8, 0xd8, 0xd8), hairline));
    // Only the three inner lines each way; the frame draws the outer ones.
    for (int i = 1; i < kGridLines; ++i) {
        const double gy = area.top() + area.height() * i / kGridLines;
        const double gx = area.left() + area.width() * i / kGridLines;
        painter.drawLine(QPointF(area.left(), gy), QPointF(area.right(), gy));
        painter.drawLine(QPointF(gx, area.top()), QPointF(gx, area.bottom()));
    }
    painter.setPen(QPen(Qt::black, hairline));
    painter.drawRect(area);
    for (int i = 0; i <= kGridLines; ++i) {
        const double v = lo + (hi - lo) * i / kGridLines;
        painter.drawText(QRectF(rect.left(), y(v) - line / 2, labelWidth, line), Qt::AlignRight | Qt::AlignVCenter,
                         Number(v));
        const double t = t0 + (t1 - t0) * i / kGridLines;
        // The first time label starts at the left edge and the last ends at the right one, so
        // neither sticks out; those between are centred on their grid lines.
        const Qt::Alignment along = i == 0 ? Qt::AlignLeft : i == kGridLines ? Qt::AlignRight : Qt::AlignHCenter;
        const double w = metrics.horizontalAdvance(QStringLiteral("000000 ms")) * 1.2;
        const double left = i == 0 ? x(t) : i == kGridLines ? x(t) - w : x(t) - w / 2;
        painter.drawText(QRectF(left, area.bottom() + line * 0.2, w, line), along | Qt::AlignTop,
                         QString::number(t, 'f', 0) + QStringLiteral(" ms"));
    }

    // The command holds its value until its next sample; the actual runs through its samples.
    painter.save();
    // Widened by a hairline so that a curve along the frame keeps its thickness. Intersecting
    // keeps the clip the caller has set.
    painter.setClipRect(area.adjusted(-hairline, -hairline, hairline, hairline), Qt::IntersectClip);
    QPainterPath command;
    for (size_t i = 0; i < step.command.size(); ++i) {
        const QPointF p(x(step.command[i].timeMs), y(step.command[i].value));
        if (i == 0) {
            command.moveTo(p);
        } else {
            // First level to the new time at the old value, then straight up or down: from 1 at 0
            // ms to 3 at 10 ms the corner is at 10 ms and 1.
            command.lineTo(p.x(), y(step.command[i - 1].value));
            command.lineTo(p);
        }
    }
    // The last command value is held to the end of the time range.
    if (!step.command.empty())
        command.lineTo(x(t1), y(step.command.back().value));
    painter.setPen(QPen(kCommandColour, hairline * 2.5));
    painter.drawPath(command);
    QPainterPath actual;
    for (size_t i = 0; i < step.actual.size(); ++i) {
        const QPointF p(x(step.actual[i].timeMs), y(step.actual[i].value));
        if (i == 0)
            actual.moveTo(p);
        else
            actual.lineTo(p);
    }
    painter.setPen(QPen(kActualColour, hairline * 2.5));
    painter.drawPath(actual);
    painter.restore();

    // The legend above the plot.
    double at = area.left();
    for (const auto& [name, colour] : {std::pair{commandName, kCommandColour}, std::pair{actualName, kActualColour}}) {
        const double mid = rect.top() + line * 0.7;
        painter.setPen(QPen(colour, hairline * 3));
        painter.drawLine(QPointF(at, mid), QPointF(at + line * 1.5, mid));
        painter.setPen(Qt::black);
        // The point given is the text's baseline; half the ascent less half the descent centres
        // the name on its line.
        painter.drawText(QPointF(at + line * 1.9, mid + metrics.ascent() / 2 - metrics.descent() / 2), name);
        at += line * 3 + metrics.horizontalAdvance(name);
    }
    painter.restore();
}
