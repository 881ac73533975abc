#pragma once
// The monitor's signals: the ten drive signals a channel can show (and
// "None"), the registers each is read from, how its sample is formed and how
// the plot scales it. Qt-free.
#include "link/DriveRegisters.h"

#include <array>
#include <cstdint>

enum class MonitorSignal : int {
    None = 0,
    PosCmd = 1,
    RealPos = 2,
    PosError = 3,
    VelCmd = 4,
    RealVel = 5,
    VelError = 6,
    TorqueCurrentCmd = 7,
    RealTorqueCurrent = 8,
    TestData1 = 9,
    TestData2 = 10,
};

inline constexpr int kSignalCount = 11;  // None and the ten signals

enum class ScaleMode : int { Symmetric = 0, Span = 1 };

struct SignalInfo {
    MonitorSignal signal;
    const char* name;  // the display name, as the channel combos list it
    int first;         // the first register read, -1 for none
    int second;        // the second register of a pair, -1 for a one-register signal
    ScaleMode scale;

    // The register whose answer forms the sample: the pair's second, else the first.
    constexpr int SampleRegister() const { return second >= 0 ? second : first; }
};

// In catalogue order; the display names are kept letter for letter as the
// drive's users know them.
inline constexpr std::array<SignalInfo, kSignalCount> kSignals = {{
    {MonitorSignal::None, "None", -1, -1, ScaleMode::Span},
    {MonitorSignal::PosCmd, "Pos Cmd", kRegPosCmdFirst, kRegPosCmdSecond, ScaleMode::Span},
    {MonitorSignal::RealPos, "Real Pos", kRegRealPosFirst, kRegRealPosSecond, ScaleMode::Span},
    {MonitorSignal::PosError, "Pos Error", kRegPosError, -1, ScaleMode::Symmetric},
    {MonitorSignal::VelCmd, "Vel Cmd", kRegVelCmd, -1, ScaleMode::Span},
    {MonitorSignal::RealVel, "Real Vel", kRegRealVel, -1, ScaleMode::Span},
    {MonitorSignal::VelError, "Vel Error", kRegVelError, -1, ScaleMode::Symmetric},
    {MonitorSignal::TorqueCurrentCmd, "Torque Current Cmd", kRegTorqueCurrentCmd, -1, ScaleMode::Span},
    {MonitorSignal::RealTorqueCurrent, "Real Torque Current", kRegRealTorqueCurrent, -1, ScaleMode::Span},
    {MonitorSignal::TestData1, "Test data1", kRegTestData1, -1, ScaleMode::Span},
    {MonitorSignal::TestData2, "Test data2", kRegTestData2, -1, ScaleMode::Span},
}};

constexpr const SignalInfo& SignalAt(int number)
{
    return kSignals[static_cast<size_t>(number >= 0 && number < kSignalCount ? number : 0)];
}

// The signal whose sample an answer for `address` forms, or None (also for
// the first register of a pair).
constexpr MonitorSignal SignalSampledAt(int address)
{
    for (const SignalInfo& s : kSignals)
        if (s.signal != MonitorSignal::None && s.SampleRegister() == address)
            return s.signal;
    return MonitorSignal::None;
}

// The sample of `signal` from the register image (a word per address).
template <class Image>
constexpr int32_t SampleOf(MonitorSignal signal, const Image& image)
{
    const SignalInfo& s = SignalAt(static_cast<int>(signal));
    if (s.first < 0)
        return 0;
    if (s.second >= 0)
        return JoinPair(static_cast<int16_t>(image[static_cast<size_t>(s.first)]),
                        static_cast<int16_t>(image[static_cast<size_t>(s.second)]));
    return static_cast<int16_t>(image[static_cast<size_t>(s.first)]);
}
