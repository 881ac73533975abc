#pragma once
// The drive's holding registers that the screens name, the groups in which the
// screens read and write them, and a printable name for each.
#include <array>

// Configuration words (codes and bit sets, see the System Config packing).
constexpr int kRegControlMode = 6;   // radio groups "Control Mode" and "Input"
constexpr int kRegSignalMode = 7;    // radio group "Singal", code in the low byte
constexpr int kRegServoFlags = 8;    // "Servo Control:", "Pos Fillter Enable", "Vel Filtter Enable"
constexpr int kRegLine = 10;         // "Line:" (box "Motor/Encoder")
constexpr int kRegInputOffset = 49;  // "Input Offset:"
constexpr int kRegSimCoefficient = 50;  // "Simulation command weighted coefficient:"

// Threshold setting page.
constexpr int kRegTempLimit = 58;
constexpr int kRegOverVoltageLimit = 59;
constexpr int kRegUnderVoltageLimit = 60;
constexpr int kRegI2tLimit = 61;

// Pos Loop page (64 to 66 also on the gain panel).
constexpr int kRegPp = 64;
constexpr int kRegPd = 65;
constexpr int kRegPf = 66;
constexpr int kRegPosFilter = 69;  // "Pos Filtter:"
constexpr int kRegGearNumerator = 70;    // "Molecular:"
constexpr int kRegGearDenominator = 71;  // "Denominator:"
constexpr int kRegPosErrorSetting = 72;  // "Pos Error:", a setting, not the signal at 137

// Vel Loop page (80 to 83 also on the gain panel).
constexpr int kRegVp = 80;
constexpr int kRegVi = 81;
constexpr int kRegVd = 82;
constexpr int kRegVf = 83;  // "Vf:" on the gain panel, "Aff:" on the page
constexpr int kRegVelFilter = 84;  // "Vel Filtter:"
constexpr int kRegContinuousVel = 85;
constexpr int kRegVelLimit = 86;
constexpr int kRegAcc = 87;
constexpr int kRegDec = 88;

// Current Loop page (96 and 97 also on the gain panel).
constexpr int kRegCp = 96;  // "Cp:" on the page, "Cd:" on the gain panel
constexpr int kRegCi = 97;
constexpr int kRegContinuousCurrent = 98;
constexpr int kRegLimitCurrent = 99;

// Read only.
constexpr int kRegLinkCheck = 128;  // its answer raises the link flag; the value is ignored
constexpr int kRegRunStatus = 129;  // run status bit set
constexpr int kRegPosCmdFirst = 133;  // monitored pairs: first and second word
constexpr int kRegPosCmdSecond = 134;
constexpr int kRegRealPosFirst = 135;
constexpr int kRegRealPosSecond = 136;
constexpr int kRegPosError = 137;
constexpr int kRegVelCmd = 144;
constexpr int kRegRealVel = 145;
constexpr int kRegVelError = 146;
constexpr int kRegTorqueCurrentCmd = 160;
constexpr int kRegRealTorqueCurrent = 161;
constexpr int kRegTestData1 = 162;
constexpr int kRegTestData2 = 163;

// The whole address space, read by the full upload.
constexpr int kRegFirst = 0;
constexpr int kRegLast = 164;

// Register groups, each in the order its screen queues it.
constexpr std::array<int, 5> kGroupPosLoop = {kRegPp, kRegPd, kRegPf, kRegPosFilter, kRegPosErrorSetting};
constexpr std::array<int, 9> kGroupVelLoop = {kRegVp,        kRegVi,           kRegVd,
                                              kRegVf,        kRegVelFilter,    kRegContinuousVel,
                                              kRegVelLimit,  kRegAcc,          kRegDec};
constexpr std::array<int, 4> kGroupCurrentLoop = {kRegCp, kRegCi, kRegContinuousCurrent, kRegLimitCurrent};
constexpr std::array<int, 4> kGroupThreshold = {kRegTempLimit, kRegOverVoltageLimit, kRegUnderVoltageLimit,
                                                kRegI2tLimit};
constexpr std::array<int, 8> kGroupSystemConfig = {kRegLine,       kRegGearNumerator, kRegGearDenominator,
                                                   kRegControlMode, kRegSignalMode,   kRegServoFlags,
                                                   kRegInputOffset, kRegSimCoefficient};
constexpr std::array<int, 9> kGroupGainPanel = {kRegPp, kRegPd, kRegPf, kRegVf, kRegVp,
                                                kRegVi, kRegVd, kRegCp, kRegCi};
constexpr std::array<int, 1> kGroupRunStatus = {kRegRunStatus};
// Every monitored register; the monitor reads those of the selected signals.
constexpr std::array<int, 12> kGroupMonitor = {kRegPosCmdFirst,  kRegPosCmdSecond,      kRegRealPosFirst,
                                               kRegRealPosSecond, kRegPosError,         kRegVelCmd,
                                               kRegRealVel,       kRegVelError,         kRegTorqueCurrentCmd,
                                               kRegRealTorqueCurrent, kRegTestData1,    kRegTestData2};
constexpr std::array<int, 1> kGroupLinkCheck = {kRegLinkCheck};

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
