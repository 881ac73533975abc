#pragma once
// The curve plot's arithmetic, free of any drawing: the plot rectangle for a
// number of active channels, the time grid and its labels, a channel's value
// scale (Amax, Amin, T, L, R, p, t, s), where its labels and scale numbers
// stand, and where a sample is drawn. Coordinates are client pixels.
#include "monitor/SignalCatalog.h"

#include <cstdint>

struct CurveRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    friend constexpr bool operator==(const CurveRect&, const CurveRect&) = default;
};

struct CurvePoint {
    int x = 0, y = 0;
    friend constexpr bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

namespace curve {

inline constexpr int kChannels = 4;
inline constexpr int kTimeDivisions = 20;
inline constexpr int kScaleLabels = 12;  // T - j * t for j = 0 .. 11
inline constexpr int kScaleSteps = 11;

// The plot rectangle P inside `client` for 0 to 4 active channels.
CurveRect PlotRect(const CurveRect& client, int activeChannels);

// Time grid line i (0 .. divisions) and its label.
int TimeGridX(const CurveRect& plot, int i, int divisions = kTimeDivisions);
CurvePoint TimeLabelAt(const CurveRect& plot, int i, int divisions = kTimeDivisions);
inline constexpr int TimeLabelValue(int i, int msPerDivision)
{
    return i * msPerDivision;
}
CurvePoint TimeTitleAt(const CurveRect& plot);

// A channel's value scale from its extremes.
struct Scale {
    int32_t amax = 0;         // next multiple of 5 strictly above |max|
    int32_t amin = 0;         // next multiple of 5 strictly above |min|
    int32_t top = 0;          // T, the value at the top edge of P
    int32_t low = 0;          // L (span mode only)
    int32_t range = 0;        // R
    int height = 0;           // H, pixels given to the curve
    float pixelsPerUnit = 0;  // p
    float tick = 0;           // t, the step between scale numbers
    int labelStep = 0;        // s, pixels between scale numbers
};

int32_t NextMultipleOf5Above(int32_t value);
Scale ScaleFor(ScaleMode mode, int32_t max, int32_t min, const CurveRect& plot);
// The j-th scale number (j = 0 .. 11).
int32_t ScaleLabelValue(const Scale& scale, int j);

// The one mapping from a channel's value to its pixel row: the curve, the
// grid lines and the scale numbers all stand on it, so a number sits on the
// row where the curve draws its value. T is at P.top, L (T - R) at P.top + H.
int ValueY(const CurveRect& plot, const Scale& scale, int32_t value);
// The row of the j-th scale number's value.
int ScaleRowY(const CurveRect& plot, const Scale& scale, int j);
// Whether a row lies within the values the scale spans (T to L).
bool RowInScale(const CurveRect& plot, const Scale& scale, int row);

// The k-th shown channel (k = 1 .. 4, counting channels with a signal in
// channel order): where its label and its scale numbers go, with the plot's
// margins as small as the worked layout gives and as wide as the measured
// texts need. Widths and the text height are pixels of the font they are
// drawn in; a channel without numbers has the width 0.
struct PlotLayout {
    CurveRect plot;
    CurveRect name[kChannels];  // the k-th shown channel's label
    int numberX[kChannels] = {};
    int numberWidth[kChannels] = {};
    int textHeight = 0;
};
PlotLayout LayOut(const CurveRect& client, int activeChannels, const int nameWidth[kChannels],
                  const int numberWidth[kChannels], int textHeight);
// The dark strip behind the k-th column of numbers spanning rows top to bottom.
CurveRect NumberStrip(const PlotLayout& layout, int k, int top, int bottom);

// One scale number as drawn: its value, the row of that value and its text box.
struct ScaleNumber {
    int32_t value = 0;
    int row = 0;
    CurveRect box;
    friend constexpr bool operator==(const ScaleNumber&, const ScaleNumber&) = default;
};
// The k-th column's numbers, from the top: each beside the row of its value,
// within the plot's rows; one that would touch an earlier number or one of the
// `avoid` boxes (the channel labels) is left out. Returns how many.
int PlaceNumbers(const PlotLayout& layout, const Scale& scale, int k, const CurveRect* avoid, int avoidCount,
                 ScaleNumber out[kScaleLabels]);
bool Overlap(const CurveRect& a, const CurveRect& b);

// The worked layout's places for the k-th channel's label and numbers.
CurvePoint ChannelLabelAt(const CurveRect& client, const CurveRect& plot, int k);
int ScaleLabelX(const CurveRect& client, int k);

// Sample i sits at its own time, i x the sample period, on the time axis the
// grid labels (0 to axisMs). A window that is not a multiple of the period
// leaves the axis's end bare rather than stretching the samples over it.
int SampleX(const CurveRect& plot, int i, int samplePeriodMs, int axisMs);
CurvePoint SamplePoint(const CurveRect& plot, const Scale& scale, int i, int samplePeriodMs, int axisMs,
                       int32_t sample);

}  // namespace curve
