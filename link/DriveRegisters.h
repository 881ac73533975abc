#pragma once
// The drive as every part of the system knows it: its serial line (slave
// address, baud rates) and its register space (addresses, the groups in which
// the screens read and write them, the monitor pairs, the bits of the packed
// words). Each number lives here once; change it here. What is known of each
// register (name, groups, boxes, signal, default, range) is in the register
// table, link/RegisterTable.h, which this header leaves out: adding to the
// table rebuilds no user of these constants.
#include <array>
#include <cstdint>
#include <span>
#include <string>

// The line. The slave address is the default one; LinkState holds the one in use.
inline constexpr uint8_t kSlaveAddress = 1;
// The rates the Port Config dialog offers, in list order.
inline constexpr std::array<int, 6> kBaudRates = {9600, 19200, 38400, 56000, 57600, 115200};
// The rate of the start-up connection and the one the dialog preselects.
inline constexpr int kDefaultBaud = 57600;

constexpr bool IsSupportedBaud(int baud)
{
    for (int b : kBaudRates)
        if (b == baud)
            return true;
    return false;
}

// The register space: one slot per address, 0 to 164.
inline constexpr int kRegisterCount = 165;
inline constexpr int kRegFirst = 0;
inline constexpr int kRegLast = kRegisterCount - 1;

constexpr bool IsRegisterAddress(int address)
{
    return address >= kRegFirst && address <= kRegLast;
}

// Configuration words (codes and bit sets, see the System Config packing).
inline constexpr int kRegControlMode = 6;      // radio groups "Control Mode" and "Input"
inline constexpr int kRegSignalMode = 7;       // radio group "Singal", code in the low byte
inline constexpr int kRegServoFlags = 8;       // "Servo Control:", "Pos Fillter Enable", "Vel Filtter Enable"
inline constexpr int kRegLine = 10;            // "Line:" (box "Motor/Encoder")
inline constexpr int kRegInputOffset = 49;     // "Input Offset:"
inline constexpr int kRegSimCoefficient = 50;  // "Simulation command weighted coefficient:"

// Threshold setting page.
inline constexpr int kRegTempLimit = 58;
inline constexpr int kRegOverVoltageLimit = 59;
inline constexpr int kRegUnderVoltageLimit = 60;
inline constexpr int kRegI2tLimit = 61;

// Pos Loop page (64 to 66 also on the gain panel).
inline constexpr int kRegPp = 64;
inline constexpr int kRegPd = 65;
inline constexpr int kRegPf = 66;
inline constexpr int kRegPosFilter = 69;        // "Pos Filtter:"
inline constexpr int kRegGearNumerator = 70;    // "Molecular:"
inline constexpr int kRegGearDenominator = 71;  // "Denominator:"
inline constexpr int kRegPosErrorSetting = 72;  // "Pos Error:", a setting, not the signal at 137

// Vel Loop page (80 to 83 also on the gain panel).
inline constexpr int kRegVp = 80;
inline constexpr int kRegVi = 81;
inline constexpr int kRegVd = 82;
inline constexpr int kRegVf = 83;         // "Vf:" on the gain panel, "Aff:" on the page
inline constexpr int kRegVelFilter = 84;  // "Vel Filtter:"
inline constexpr int kRegContinuousVel = 85;
inline constexpr int kRegVelLimit = 86;
inline constexpr int kRegAcc = 87;
inline constexpr int kRegDec = 88;

// Current Loop page (96 and 97 also on the gain panel).
inline constexpr int kRegCp = 96;  // "Cp:" on the page, "Cd:" on the gain panel
inline constexpr int kRegCi = 97;
inline constexpr int kRegContinuousCurrent = 98;
inline constexpr int kRegLimitCurrent = 99;

// Read only.
inline constexpr int kRegLinkCheck = 128;    // its answer raises the link flag; the value is ignored
inline constexpr int kRegRunStatus = 129;    // run status bit set
inline constexpr int kRegPosCmdFirst = 133;  // monitored pairs: first and second word
inline constexpr int kRegPosCmdSecond = 134;
inline constexpr int kRegRealPosFirst = 135;
inline constexpr int kRegRealPosSecond = 136;
inline constexpr int kRegPosError = 137;
inline constexpr int kRegVelCmd = 144;
inline constexpr int kRegRealVel = 145;
inline constexpr int kRegVelError = 146;
inline constexpr int kRegTorqueCurrentCmd = 160;
inline constexpr int kRegRealTorqueCurrent = 161;
inline constexpr int kRegTestData1 = 162;
inline constexpr int kRegTestData2 = 163;

// Register groups, each in the order its screen queues it. Made from the
// register table (link/RegisterTable.cpp), where each register's groups and
// places are; constant-initialized, so usable at any time.
extern const std::span<const int> kGroupPosLoop;
extern const std::span<const int> kGroupVelLoop;
extern const std::span<const int> kGroupCurrentLoop;
extern const std::span<const int> kGroupThreshold;
extern const std::span<const int> kGroupSystemConfig;
extern const std::span<const int> kGroupGainPanel;
extern const std::span<const int> kGroupRunStatus;
// Every monitored register; the monitor reads those of the selected signals.
extern const std::span<const int> kGroupMonitor;
extern const std::span<const int> kGroupLinkCheck;

// A monitor pair: two signed words joined as first x 256 + second (a shift
// of 8 bits, not 16).
inline constexpr int32_t kPairFactor = 256;

constexpr int32_t JoinPair(int16_t first, int16_t second)
{
    return static_cast<int32_t>(first) * kPairFactor + second;
}

// Servo flags word (register 8).
inline constexpr int kServoFlagExternalControl = 0x0001;  // clear: "Internal Control"
inline constexpr int kServoFlagPosFilter = 0x0002;        // "Pos Fillter Enable"
inline constexpr int kServoFlagVelFilter = 0x0004;        // "Vel Filtter Enable"

// Run status word (register 129): bit 0 is "Run:".
inline constexpr int kRunStatusRunning = 0x0001;
// Its fault bits, in the order of the Run Status lamps ("Over Current:" to
// "Encoder Error:"). The drive documents no fault bits: this assignment is an
// assumption, made once here for a drive that documents its own.
inline constexpr int kRunStatusOverCurrent = 0x0002;
inline constexpr int kRunStatusOverVoltage = 0x0004;
inline constexpr int kRunStatusUnderVoltage = 0x0008;
inline constexpr int kRunStatusOverLoad = 0x0010;
inline constexpr int kRunStatusOverTemp = 0x0020;
inline constexpr int kRunStatusPosError = 0x0040;
inline constexpr int kRunStatusEncoderError = 0x0080;
inline constexpr std::array<int, 7> kRunStatusFaultBits = {
    kRunStatusOverCurrent, kRunStatusOverVoltage, kRunStatusUnderVoltage, kRunStatusOverLoad,
    kRunStatusOverTemp,    kRunStatusPosError,    kRunStatusEncoderError};

// Control mode word (register 6): control mode and input together.
namespace ControlModeCode {
inline constexpr int kPosPulse = 0;
inline constexpr int kPosDigital = 32;
inline constexpr int kPosRamp = 96;
inline constexpr int kVelAnalog = 12;
inline constexpr int kVelDigital = 4;
inline constexpr int kVelRamp = 132;
inline constexpr int kTorqueAnalog = 3;
inline constexpr int kTorqueDigital = 1;
}  // namespace ControlModeCode

// "9600, 19200, ..., 115200": the rates for usage and error texts.
std::string BaudRateListText();
