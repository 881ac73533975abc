#pragma once
// The drive's monitor signals: the ten a channel can show (and "None"), each
// with its display name, how the plot scales it and the registers its sample
// is read from. The rows are made with the register table
// (link/RegisterTable.cpp), which holds the registers of each. Qt-free.
#include <array>
#include <cstdint>

// In catalogue order: the channel combos list the signals in this order and
// the settings and recordings store these numbers.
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

// In catalogue order (kSignals[n].signal is signal n); the display names are
// kept letter for letter as the drive's users know them.
extern const std::array<SignalInfo, kSignalCount> kSignals;
