#pragma once
// The simulated drive's register space: the addresses it gives a meaning to and
// the values it starts with.
#include <array>
#include <cstdint>

namespace simreg {

constexpr int kCount = 165;  // addresses 0..164
constexpr int kLast = kCount - 1;

constexpr int kControlMode = 6;
constexpr int kSignalMode = 7;
constexpr int kServoFlags = 8;
constexpr int kLine = 10;
constexpr int kInputOffset = 49;
constexpr int kSimWeight = 50;
constexpr int kTempLimit = 58;
constexpr int kOverVoltage = 59;
constexpr int kUnderVoltage = 60;
constexpr int kI2tLimit = 61;
constexpr int kPp = 64;
constexpr int kPd = 65;
constexpr int kPf = 66;
constexpr int kPosFilter = 69;
constexpr int kGearNum = 70;
constexpr int kGearDen = 71;
constexpr int kPosErrorLimit = 72;
constexpr int kVp = 80;
constexpr int kVi = 81;
constexpr int kVd = 82;
constexpr int kVf = 83;
constexpr int kVelFilter = 84;
constexpr int kContinuousVel = 85;
constexpr int kVelLimit = 86;
constexpr int kAcc = 87;
constexpr int kDec = 88;
constexpr int kCp = 96;
constexpr int kCi = 97;
constexpr int kContinuousCurrent = 98;
constexpr int kLimitCurrent = 99;
constexpr int kLinkCheck = 128;
constexpr int kRunStatus = 129;

// Monitor signals, computed by the motor model when read.
constexpr int kPosCmdHi = 133;
constexpr int kPosCmdLo = 134;
constexpr int kRealPosHi = 135;
constexpr int kRealPosLo = 136;
constexpr int kPosError = 137;
constexpr int kVelCmd = 144;
constexpr int kRealVel = 145;
constexpr int kVelError = 146;
constexpr int kCurrentCmd = 160;
constexpr int kRealCurrent = 161;
constexpr int kTestData1 = 162;
constexpr int kTestData2 = 163;
constexpr int kFirstMonitor = kPosCmdHi;
constexpr int kLastMonitor = kTestData2;

// Servo flags word bits.
constexpr int kFlagExternalControl = 0x0001;
constexpr int kFlagPosFilter = 0x0002;
constexpr int kFlagVelFilter = 0x0004;

// Run status word: bit 0 is "running"; no alarm bit set.
constexpr int16_t kRunStatusRunning = 0x0001;
// The link check register answers this whatever was written to it.
constexpr int16_t kLinkCheckValue = 0x0001;

bool IsMonitor(int address);

}  // namespace simreg

std::array<int16_t, simreg::kCount> DefaultRegisters();
