#pragma once
// The monitor's signals: the ten drive signals a channel can show (and
// "None"), the registers each is read from, how its sample is formed and how
// the plot scales it. The signals and their registers are the register
// table's (link/MonitorSignal.h, link/RegisterTable.cpp). Qt-free.
#include "link/DriveRegisters.h"
#include "link/MonitorSignal.h"

#include <array>
#include <cstdint>

inline const SignalInfo& SignalAt(int number)
{
    return kSignals[static_cast<size_t>(number >= 0 && number < kSignalCount ? number : 0)];
}

// The signal whose sample an answer for `address` forms, or None (also for
// the first register of a pair).
inline MonitorSignal SignalSampledAt(int address)
{
    for (const SignalInfo& s : kSignals)
        if (s.signal != MonitorSignal::None && s.SampleRegister() == address)
            return s.signal;
    return MonitorSignal::None;
}

// The sample of `signal` from the register image (a word per address).
template <class Image>
int32_t SampleOf(MonitorSignal signal, const Image& image)
{
    const SignalInfo& s = SignalAt(static_cast<int>(signal));
    if (s.first < 0)
        return 0;
    if (s.second >= 0)
        return JoinPair(static_cast<int16_t>(image[static_cast<size_t>(s.first)]),
                        static_cast<int16_t>(image[static_cast<size_t>(s.second)]));
    return static_cast<int16_t>(image[static_cast<size_t>(s.first)]);
}
