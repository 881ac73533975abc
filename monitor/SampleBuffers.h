#pragma once
// The monitor's sample buffers: one per signal (not per channel), each holding
// the last N samples in arrival order, the oldest first. Fixed storage: no
// allocation per sample. Qt-free.
#include "monitor/CurveData.h"
#include "monitor/SampleHistory.h"
#include "monitor/SignalCatalog.h"

#include <cstdint>

class CSampleBuffers {
public:
    static constexpr int kBuffers = 20;    // numbers 1 to 10 are used
    static constexpr int kCapacity = 500;  // N is at most 101

    // Appends `value` to buffer `signal` for a window of `points` samples:
    // a full buffer (count == N) drops its oldest; a count above a reduced N
    // becomes N and the new sample overwrites position N - 1.
    void Append(int signal, int32_t value, int points);

    const int32_t* Samples(int signal) const { return m_aSignalBuf[Index(signal)]; }
    int Count(int signal) const { return m_nSignalCount[Index(signal)]; }

    int32_t m_aSignalBuf[kBuffers][kCapacity] = {};
    int32_t m_nSignalCount[kBuffers] = {};

private:
    static int Index(int signal) { return signal >= 0 && signal < kBuffers ? signal : 0; }
};

// The statistics one sample produces: the rows of the channels that show its
// signal carry their values, the others are 0 (and ShowStatistics decides by
// monitor::StatisticsRowFor which rows it writes).
struct SampleStatistics {
    int signal = 0;
    int32_t max[4] = {};
    int32_t min[4] = {};
    int32_t average[4] = {};
};

// The sample hook's work for an answer of register `address`: forms the
// sample from the register image, appends it to its signal's buffer and
// updates each plot channel that shows the signal, CN1 to CN4. Returns true
// when at least one channel shows the signal (then `stats` is to be shown);
// false for registers that form no sample and for signals no channel shows.
// A sample that a channel shows is also kept in `history`, when given, at `timeMs`.
template <class Image>
bool TakeMonitorSample(int address, const Image& image, int points, CSampleBuffers& buffers, CCurveData& plot,
                       SampleStatistics& stats, CSampleHistory* history = nullptr, int64_t timeMs = 0)
{
    const MonitorSignal signal = SignalSampledAt(address);
    if (signal == MonitorSignal::None)
        return false;
    const int s = static_cast<int>(signal);
    const int32_t value = SampleOf(signal, image);
    buffers.Append(s, value, points);

    stats = SampleStatistics{};
    stats.signal = s;
    bool shown = false;
    for (int c = 0; c < 4; ++c) {
        if (plot.m_nSignal[c] != s)
            continue;
        plot.UpdateChannel(buffers.Samples(s), buffers.Count(s), stats.max, stats.min, stats.average, c);
        shown = true;
    }
    if (shown && history)
        history->Append(s, value, timeMs);
    return shown;
}
