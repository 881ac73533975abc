#pragma once
// The monitor's time settings and its sample request: the lists of the
// "Monitor:" and "Sample:" combos, the number of samples in one window, and
// the registers one timer tick reads for the four channels. Qt-free.
#include "monitor/SignalCatalog.h"

#include <array>

namespace monitor {

inline constexpr std::array<int, 6> kWindowMs = {1000, 1500, 2000, 3000, 5000, 10000};
inline constexpr std::array<int, 6> kSamplePeriodMs = {100, 150, 200, 300, 400, 500};

// The value at list position `pos`, or `current` for a position outside the list.
constexpr int WindowMsAt(int pos, int current)
{
    return pos >= 0 && pos < static_cast<int>(kWindowMs.size()) ? kWindowMs[static_cast<size_t>(pos)] : current;
}
constexpr int SamplePeriodMsAt(int pos, int current)
{
    return pos >= 0 && pos < static_cast<int>(kSamplePeriodMs.size()) ? kSamplePeriodMs[static_cast<size_t>(pos)]
                                                                      : current;
}

// N: the samples of one window (unsigned division drops the remainder).
constexpr int PointsFor(int windowMs, int samplePeriodMs)
{
    return static_cast<int>(static_cast<unsigned>(windowMs) / static_cast<unsigned>(samplePeriodMs)) + 1;
}

constexpr int MsPerDivision(int windowMs, int divisions = 20)
{
    return windowMs / divisions;
}

// One timer tick: queues, for CN1 to CN4 in order, the registers of each
// channel's signal (none for "None"). The slot table reads a register that two
// channels need, or that is still pending, once.
template <class QueueRead>
void QueueSampleReads(const int (&channelSignal)[4], QueueRead&& queueRead)
{
    for (int signal : channelSignal) {
        const SignalInfo& s = SignalAt(signal);
        if (s.first >= 0)
            queueRead(s.first);
        if (s.second >= 0)
            queueRead(s.second);
    }
}

// What a sample of `signal` does to a statistics row of a channel showing
// `channelSignal`: its own values, zeros for "None", or nothing.
enum class RowUpdate { Values, Zero, Keep };
constexpr RowUpdate StatisticsRowFor(int channelSignal, int signal)
{
    if (channelSignal == signal)
        return RowUpdate::Values;
    if (channelSignal == static_cast<int>(MonitorSignal::None))
        return RowUpdate::Zero;
    return RowUpdate::Keep;
}

}  // namespace monitor
