#pragma once
// A printable name for each register the screens name (ardelctl, the
// parameter files); the addresses and groups are in link/DriveRegisters.h.
#include "link/DriveRegisters.h"

#include <array>

struct RegisterName {
    int address;
    const char* name;
};

// Every named register in address order, with its on-screen label (without
// the colon) or, where it has none, what it holds.
constexpr std::array<RegisterName, 44> kRegisterNames = {{
    {kRegControlMode, "Control mode word"},
    {kRegSignalMode, "Signal mode word"},
    {kRegServoFlags, "Servo flags word"},
    {kRegLine, "Line"},
    {kRegInputOffset, "Input Offset"},
    {kRegSimCoefficient, "Simulation command weighted coefficient"},
    {kRegTempLimit, "Temp. Limit"},
    {kRegOverVoltageLimit, "Over  Voltage Limit"},
    {kRegUnderVoltageLimit, "Under Voltage Limit"},
    {kRegI2tLimit, "I2T Limit"},
    {kRegPp, "Pp"},
    {kRegPd, "Pd"},
    {kRegPf, "Pf"},
    {kRegPosFilter, "Pos Filtter"},
    {kRegGearNumerator, "Molecular"},
    {kRegGearDenominator, "Denominator"},
    {kRegPosErrorSetting, "Pos Error"},
    {kRegVp, "Vp"},
    {kRegVi, "Vi"},
    {kRegVd, "Vd"},
    {kRegVf, "Vf"},
    {kRegVelFilter, "Vel Filtter"},
    {kRegContinuousVel, "Continuous Vel"},
    {kRegVelLimit, "Vel Limit"},
    {kRegAcc, "Acc"},
    {kRegDec, "Dec"},
    {kRegCp, "Cp"},
    {kRegCi, "Ci"},
    {kRegContinuousCurrent, "Continuous Current"},
    {kRegLimitCurrent, "Limit Current"},
    {kRegLinkCheck, "Link check"},
    {kRegRunStatus, "Run status word"},
    {kRegPosCmdFirst, "Pos Cmd (first word)"},
    {kRegPosCmdSecond, "Pos Cmd (second word)"},
    {kRegRealPosFirst, "Real Pos (first word)"},
    {kRegRealPosSecond, "Real Pos (second word)"},
    {kRegPosError, "Pos Error"},
    {kRegVelCmd, "Vel Cmd"},
    {kRegRealVel, "Real Vel"},
    {kRegVelError, "Vel Error"},
    {kRegTorqueCurrentCmd, "Torque Current Cmd"},
    {kRegRealTorqueCurrent, "Real Torque Current"},
    {kRegTestData1, "Test data1"},
    {kRegTestData2, "Test data2"},
}};

// The name of a register, or null for an address that no screen names.
constexpr const char* RegisterNameOf(int address)
{
    for (const RegisterName& r : kRegisterNames)
        if (r.address == address)
            return r.name;
    return nullptr;
}
