#pragma once
// The lamps of Run Status and the bits of the run status word (register 129)
// they show, in the dialog's order: "Run" green while the drive runs, each
// fault lamp green while its bit is clear and red while it is set. The main
// window's fault field names the faults by the same names. Qt-free.
#include "link/DriveRegisters.h"

#include <array>
#include <cstdint>

struct RunStatusLamp {
    const char* name;  // the dialog's label without its colon
    int bit;           // its bit in the run status word
    bool fault;        // red while the bit is set; else ("Run") green while it is set
};

inline constexpr std::array<RunStatusLamp, 1 + kRunStatusFaultBits.size()> kRunStatusLamps = {{
    {"Run", kRunStatusRunning, false},
    {"Over Current", kRunStatusOverCurrent, true},
    {"Over Voltage", kRunStatusOverVoltage, true},
    {"Under Voltage", kRunStatusUnderVoltage, true},
    {"Over Load", kRunStatusOverLoad, true},
    {"Over Temp", kRunStatusOverTemp, true},
    {"Pos Error", kRunStatusPosError, true},
    {"Encoder Error", kRunStatusEncoderError, true},
}};

// Whether the lamp is green for the run status word `status`.
constexpr bool LampGreen(const RunStatusLamp& lamp, int32_t status)
{
    const bool set = (status & lamp.bit) != 0;
    return lamp.fault ? !set : set;
}

// The fault lamps follow the fault bits one for one.
constexpr bool FaultLampsFollowTheFaultBits()
{
    for (size_t i = 0; i < kRunStatusFaultBits.size(); ++i)
        if (!kRunStatusLamps[i + 1].fault || kRunStatusLamps[i + 1].bit != kRunStatusFaultBits[i])
            return false;
    return !kRunStatusLamps[0].fault;
}
static_assert(FaultLampsFollowTheFaultBits(), "one lamp per fault bit, in their order, after Run");
