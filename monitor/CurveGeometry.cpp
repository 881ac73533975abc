/*
 * Turns the client rectangle, the channels' extremes and the measured text sizes into pixel
 * positions, keeping nothing between calls. LayOut starts from the fixed margins of PlotRect and
 * moves the plot's edges inward where the texts need room. ScaleFor must be given that final plot,
 * since its pixels per unit come from the plot's height. ValueY then places samples and scale
 * numbers alike, and PlaceNumbers comes last because it needs both layout and scale.
 */
#include "monitor/CurveGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace curve {

CurveRect PlotRect(const CurveRect& client, int activeChannels)
{
    struct Margins {
        int left, right;
    };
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
    // A multiple of 5 still moves up: 7 and -7 give 10, 10 gives 15, 0 gives 5.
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
        // amin and amax are magnitudes, so the sign decides which multiple bounds the value: a min
        // of 7 gives 10 - 5 = 5, a max of -7 gives 5 - 10 = -5.
        s.low = min < 0 ? -s.amin : s.amin - 5;
        s.top = max >= 0 ? s.amax : 5 - s.amax;
        s.range = s.top - s.low;
        // Extremes 3 and 1 span only 0 to 5, whose tick would round to 0. The widening leaves T
        // alone, so the extra values lie below L.
        if (s.range < 10)
            s.range = 10;
    }
    s.height = plot.bottom - plot.top - 24;
    s.pixelsPerUnit = static_cast<float>(s.height) / static_cast<float>(s.range);
    s.tick = static_cast<float>(std::lround(s.range * (1.0 / kScaleSteps)));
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

int ValueY(const CurveRect& plot, const Scale& scale, int32_t value)
{
    // With T = 105 and 316 pixels for R = 210, the value 67 lands 57 rows below the plot's top.
    // Nothing is clamped: a value above T lands over the plot.
    const float y = static_cast<float>(scale.top - value) * scale.pixelsPerUnit;
    return plot.top + static_cast<int>(y);
}

int ScaleRowY(const CurveRect& plot, const Scale& scale, int j)
{
    return ValueY(plot, scale, ScaleLabelValue(scale, j));
}

bool RowInScale(const CurveRect& plot, const Scale& scale, int row)
{
    return row >= plot.top && row <= plot.top + scale.height;
}

bool Overlap(const CurveRect& a, const CurveRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

PlotLayout LayOut(const CurveRect& client, int activeChannels, const int nameWidth[kChannels],
                  const int numberWidth[kChannels], int textHeight)
{
    const int active = std::clamp(activeChannels, 0, kChannels);
    const CurveRect worked = PlotRect(client, active);
    PlotLayout l;
    l.textHeight = textHeight;
    l.plot = worked;
    // The channel labels' row stays above the plot whatever the font.
    l.plot.top = client.top + std::max(worked.top - client.top, textHeight + 2);
    for (int k = 1; k <= active; ++k)
        l.numberWidth[k - 1] = std::max(0, numberWidth[k - 1]);
    const int* w = l.numberWidth;

    // Left of the plot: CN k = 1 outside, k = 3 inside it; the plot starts
    // where the numbers (and their strips) end, if that is later than usual.
    if (active >= 1) {
        l.numberX[0] = ScaleLabelX(client, 1);
        int end = l.numberX[0] + w[0];
        if (active >= 3) {
            l.numberX[2] = std::max(ScaleLabelX(client, 3), end + 6);
            end = l.numberX[2] + w[2];
        }
        // Columns without numbers leave the worked margin alone. With client.left 0 and widths of
        // 50 for k = 1 and 3, the columns start at 2 and 58, and the plot moves from 90 to 116.
        if (w[0] > 0 || (active >= 3 && w[2] > 0))
            l.plot.left = std::max(worked.left, end + 8);
    }
    // Right of the plot: k = 2 outside, k = 4 inside; both end inside the window.
    if (active >= 2) {
        l.numberX[1] = std::min(ScaleLabelX(client, 2), client.right - 3 - w[1]);
        if (active >= 4) {
            l.numberX[3] = std::min(ScaleLabelX(client, 4), l.numberX[1] - 6 - w[3]);
            l.plot.right = std::min(worked.right, l.numberX[3] - 10);
        } else if (l.numberX[1] < ScaleLabelX(client, 2)) {
            l.plot.right = std::min(worked.right, l.numberX[1] - 3);
        }
    }

    // Labels: k = 1, 2 above the plot, k = 3, 4 at its foot and above the time
    // numbers; the right ones end inside the window.
    for (int k = 1; k <= active; ++k) {
        // Uses the worked plot, not the moved one: its top less 20 is the client's top, so labels
        // 1 and 2 end at least 2 pixels above l.plot.top.
        CurvePoint at = ChannelLabelAt(client, worked, k);
        const int width = std::max(0, nameWidth[k - 1]);
        if (k == 2 || k == 4)
            at.x = std::min(at.x, client.right - 2 - width);
        // The second bound ends the label no lower than plot.bottom + 10, where TimeLabelAt puts
        // the time numbers; it takes over once the text is taller than 15.
        if (k >= 3)
            at.y = std::min(l.plot.bottom - 5, l.plot.bottom + 10 - textHeight);
        l.name[k - 1] = {at.x, at.y, at.x + width, at.y + textHeight};
    }
    return l;
}

CurveRect NumberStrip(const PlotLayout& layout, int k, int top, int bottom)
{
    const int x = layout.numberX[k - 1];
    int left = x - 2;
    const int right = x + layout.numberWidth[k - 1] + 2;
    if (k == 2 || k == 4)
        left = std::max(left, layout.plot.right);
    return {left, top - 1, right, bottom + 1};
}

int PlaceNumbers(const PlotLayout& layout, const Scale& scale, int k, const CurveRect* avoid, int avoidCount,
                 ScaleNumber out[kScaleLabels])
{
    const CurveRect& plot = layout.plot;
    const int h = layout.textHeight;
    const int x = layout.numberX[k - 1];
    const int w = layout.numberWidth[k - 1];
    if (w <= 0)
        return 0;
    int n = 0;
    for (int j = 0; j < kScaleLabels; ++j) {
        const int32_t value = ScaleLabelValue(scale, j);
        const int row = ValueY(plot, scale, value);
        if (!RowInScale(plot, scale, row))
            continue;
        // Centred on its row; near the labels above or below it moves off
        // them, still spanning the row.
        int top = row - h / 2;
        for (int a = 0; a < avoidCount; ++a) {
            const CurveRect& r = avoid[a];
            if (r.left >= x + w || x >= r.right)
                continue;
            // A label ending above the row pushes the number down, one starting below it pushes it
            // up. With 16-pixel text, a label over rows 0 to 16 moves the number for row 20 from
            // top 12 to 16. A label covering the row moves nothing, and the overlap test drops the
            // number.
            if (r.bottom <= row && top < r.bottom)
                top = r.bottom;
            else if (r.top > row && top + h > r.top)
                top = r.top - h;
        }
        const CurveRect box{x, top, x + w, top + h};
        // Drops a number pushed off its own row. Rows run downwards, so only the last number
        // placed is compared, and at least one free pixel must remain between the two.
        bool clash = row < top || row >= top + h || (n > 0 && top <= out[n - 1].box.bottom);
        for (int a = 0; a < avoidCount && !clash; ++a)
            clash = Overlap(box, avoid[a]);
        if (!clash)
            out[n++] = {value, row, box};
    }
    return n;
}

int SampleX(const CurveRect& plot, int i, int samplePeriodMs, int axisMs)
{
    if (axisMs <= 0)
        return plot.left;
    // 64 bits hold the product with the width. On a 1500 ms axis with a 200 ms period and 670
    // pixels, sample 7 stands at 1400 ms, 625 pixels in.
    const int64_t atMs = static_cast<int64_t>(i) * samplePeriodMs;
    return plot.left + static_cast<int>(atMs * plot.Width() / axisMs);
}

CurvePoint SamplePoint(const CurveRect& plot, const Scale& scale, int i, int samplePeriodMs, int axisMs, int32_t sample)
{
    const int x = SampleX(plot, i, samplePeriodMs, axisMs);
    return {x, ValueY(plot, scale, sample)};
}

}  // namespace curve
