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
inline constexpr int TimeLabelValue(int i, int msPerDivision) { return i * msPerDivision; }
CurvePoint TimeTitleAt(const CurveRect& plot);

// A channel's value scale from its extremes.
struct Scale {
    int32_t amax = 0;  // next multiple of 5 strictly above |max|
    int32_t amin = 0;  // next multiple of 5 strictly above |min|
    int32_t top = 0;   // T, the value at the top edge of P
    int32_t low = 0;   // L (span mode only)
    int32_t range = 0; // R
    int height = 0;    // H, pixels given to the curve
    float pixelsPerUnit = 0;  // p
    float tick = 0;           // t, the step between scale numbers
    int labelStep = 0;        // s, pixels between scale numbers
};

int32_t NextMultipleOf5Above(int32_t value);
Scale ScaleFor(ScaleMode mode, int32_t max, int32_t min, const CurveRect& plot);
// The j-th scale number (j = 0 .. 11).
int32_t ScaleLabelValue(const Scale& scale, int j);

// The k-th shown channel (k = 1 .. 4, counting channels with a signal in
// channel order): where its label, its scale numbers and (k = 1 only) its
// horizontal grid lines go.
CurvePoint ChannelLabelAt(const CurveRect& client, const CurveRect& plot, int k);
int ScaleLabelX(const CurveRect& client, int k);
int ScaleLabelY(const CurveRect& plot, const Scale& scale, int j);
int ScaleGridY(const CurveRect& plot, const Scale& scale, int j);

// Sample i sits at its own time, i x the sample period, on the time axis the
// grid labels (0 to axisMs). A window that is not a multiple of the period
// leaves the axis's end bare rather than stretching the samples over it.
int SampleX(const CurveRect& plot, int i, int samplePeriodMs, int axisMs);
CurvePoint SamplePoint(const CurveRect& plot, const Scale& scale, int i, int samplePeriodMs, int axisMs,
                       int32_t sample);

}  // namespace curve
