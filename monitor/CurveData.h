#pragma once
// What the curve plot holds, apart from drawing: per channel the signal, scale
// mode, colour, width, a copy of the samples and their extremes, and the
// time settings. UpdateChannel copies a buffer in and computes the statistics;
// the control that draws it (CCurveCtrl) sees the change in Revision. Qt-free.
#include "monitor/CurveGeometry.h"
#include "monitor/SignalCatalog.h"
#include "platform/core/ColorRef.h"

#include <cstdint>

namespace curve {
// The channels' colours CN1 to CN4 until the person picks others: yellow,
// green, white, red.
inline constexpr COLORREF kDefaultColors[kChannels] = {0xFFFF, 0xFF00, 0xFFFFFF, 0xFF};
}  // namespace curve

class CCurveData {
public:
    static constexpr int kCapacity = 1000;  // samples per channel copy

    // Copies count (>= 1) samples into `channel`, computes their maximum,
    // minimum and average (truncated toward zero), stores them at position
    // `channel` of the three caller arrays (no other position is written),
    // and counts a revision.
    void UpdateChannel(const int32_t* samples, int count, int32_t* maxOut, int32_t* minOut, int32_t* averageOut,
                       int channel);

    // The channel's settings when its signal changes: signal, scale mode, and
    // the count of active channels. The label is the drawing side's.
    void SetChannelSignal(int channel, int signal);

    // The channels with a signal, in channel order: the k-th shown (1-based) or -1.
    int ShownChannel(int k) const;
    // The time the axis spans, as its grid labels it.
    int AxisMs() const { return m_nTimeDivisions * m_nMsPerDivision; }
    // Counts the channel updates: a picture drawn at another revision is stale.
    uint64_t Revision() const { return m_nRevision; }

    int m_nTimeDivisions = curve::kTimeDivisions;
    int m_nMsPerDivision = 50;
    int m_nActiveChannels = 0;
    int m_nSignal[curve::kChannels] = {};
    int m_nScaleMode[curve::kChannels] = {1, 1, 1, 1};
    int32_t m_nMax[curve::kChannels] = {};
    int32_t m_nMin[curve::kChannels] = {};
    int m_nPoints = 11;
    int m_nSamplePeriodMs = 100;  // where sample i sits: i x this on the time axis
    COLORREF m_crColor[curve::kChannels] = {curve::kDefaultColors[0], curve::kDefaultColors[1],
                                            curve::kDefaultColors[2], curve::kDefaultColors[3]};
    int m_nPenWidth[curve::kChannels] = {1, 1, 1, 1};
    CurveRect m_rcClient;
    bool m_bHasData = false;
    int32_t m_aSamples[curve::kChannels][kCapacity] = {};
    int m_nCount[curve::kChannels] = {};

private:
    uint64_t m_nRevision = 0;
};
