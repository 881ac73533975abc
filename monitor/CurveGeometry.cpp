/*
 * Turns a client area, the number of shown channels and a channel's extremes into the pixel
 * positions a curve is drawn at. The rectangle from PlotRect feeds the time grid, ScaleFor and the
 * placement of labels and samples. ScaleFor fixes the top value and the pixels per unit, by which
 * SamplePoint maps a value to its height. Nothing is stored between calls, so one drawing must
 * pass the same plot and scale throughout.
 */
#include "monitor/CurveGeometry.h"

#include <cstdlib>

namespace curve {

CurveRect PlotRect(const CurveRect& client, int activeChannels)
{
    struct Margins {
        int left, right;
    };
    // Channels 1 and 3 widen the left margin and 2 and 4 the right, matching the sides ScaleLabelX
    // uses.
    static constexpr Margins kMargins[] = {{20, 20}, {40, 20}, {40, 40}, {90, 40}, {90, 90}};
    const Margins m = kMargins[activeChannels < 0 ? 0 : activeChannels > 4 ? 4 : activeChannels];
    return {client.left + m.left, client.top + 20, client.right - m.right, client.bottom - 40};
}

int TimeGridX(const CurveRect& plot, int i, int divisions)
{
    return plot.left + (i * plot.Width()) / divisions;
}

CurvePoint TimeLabelAt(const CurveRect& plot, int i, int divisions)
{
    return {TimeGridX(plot, i, divisions) - 8, plot.bottom + 10};
}

CurvePoint TimeTitleAt(const CurveRect& plot)
{
    return {plot.right / 2, plot.bottom + 25};
}

int32_t NextMultipleOf5Above(int32_t value)
{
    const int32_t a = std::abs(value);
    // 7 gives 10, 10 gives 15, -12 gives 15 and 0 gives 5.
    return a - a % 5 + 5;
}

Scale ScaleFor(ScaleMode mode, int32_t max, int32_t min, const CurveRect& plot)
{
    Scale s;
    s.amax = NextMultipleOf5Above(max);
    s.amin = NextMultipleOf5Above(min);
    if (mode == ScaleMode::Symmetric) {
        s.top = s.amax > s.amin ? s.amax : s.amin;
        s.low = -s.top;
        s.range = 2 * s.top;
    } else {
        // Both ends round outward by sign: a min of -12 gives -15 and 12 gives 10, while a max of
        // -12 gives -10.
        s.low = min < 0 ? -s.amin : s.amin - 5;
        s.top = max >= 0 ? s.amax : 5 - s.amax;
        s.range = s.top - s.low;
        // A range of 5 would round the tick to 0 and make all scale numbers equal; 10 gives a tick
        // of 1.
        if (s.range < 10)
            s.range = 10;
    }
    s.height = plot.bottom - plot.top - 24;
    s.pixelsPerUnit = static_cast<float>(s.height) / static_cast<float>(s.range);
    s.tick = static_cast<float>(static_cast<int32_t>(s.range * (1.0 / kScaleSteps) + 0.5));
    s.labelStep = s.height / kScaleSteps;
    return s;
}

int32_t ScaleLabelValue(const Scale& scale, int j)
{
    return static_cast<int32_t>(static_cast<float>(scale.top) - static_cast<float>(j) * scale.tick);
}

CurvePoint ChannelLabelAt(const CurveRect& client, const CurveRect& plot, int k)
{
    switch (k) {
    case 1:
        return {client.left + 5, plot.top - 20};
    case 2:
        return {client.right - 65, plot.top - 20};
    case 3:
        return {client.left + 5, plot.bottom - 5};
    default:
        return {client.right - 65, plot.bottom - 5};
    }
}

int ScaleLabelX(const CurveRect& client, int k)
{
    switch (k) {
    case 1:
        return client.left + 2;
    case 2:
        return client.right - 40;
    case 3:
        return client.left + 40;
    default:
        return client.right - 80;
    }
}

int ScaleLabelY(const CurveRect& plot, const Scale& scale, int j)
{
    return plot.top + 1 + j * scale.labelStep;
}

int ScaleGridY(const CurveRect& plot, const Scale& scale, int j)
{
    return plot.top + 10 + j * scale.labelStep;
}

int SampleX(const CurveRect& plot, int i, int samplePeriodMs, int axisMs)
{
    if (axisMs <= 0)
        return plot.left;
    // The 64-bit product leaves room for the multiplication by the width.
    const int64_t atMs = static_cast<int64_t>(i) * samplePeriodMs;
    return plot.left + static_cast<int>(atMs * plot.Width() / axisMs);
}

CurvePoint SamplePoint(const CurveRect& plot, const Scale& scale, int i, int samplePeriodMs, int axisMs, int32_t sample)
{
    const int x = SampleX(plot, i, samplePeriodMs, axisMs);
    const float y = static_cast<float>(scale.top - sample) * scale.pixelsPerUnit;
    return {x, static_cast<int>(y) + 20};
}

}  // namespace curve
