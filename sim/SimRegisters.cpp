#include "sim/SimRegisters.h"

bool simreg::IsMonitor(int address)
{
    return address >= kFirstMonitor && address <= kLastMonitor;
}

std::array<int16_t, simreg::kCount> DefaultRegisters()
{
    using namespace simreg;
    std::array<int16_t, kCount> r{};
    r[kControlMode] = 0;  // position control, pulse input
    r[kSignalMode] = 0;   // pulse + direction
    r[kServoFlags] = kFlagExternalControl;
    r[kLine] = 4000;
    r[kInputOffset] = 0;
    r[kSimWeight] = 100;
    r[kTempLimit] = 80;
    r[kOverVoltage] = 60;
    r[kUnderVoltage] = 18;
    r[kI2tLimit] = 150;
    r[kPp] = 300;
    r[kPd] = 0;
    r[kPf] = 90;
    r[kPosFilter] = 2;
    r[kGearNum] = 1;
    r[kGearDen] = 1;
    r[kPosErrorLimit] = 3000;
    r[kVp] = 500;
    r[kVi] = 1000;
    r[kVd] = 0;
    r[kVf] = 50;
    r[kVelFilter] = 1;
    r[kContinuousVel] = 2000;
    r[kVelLimit] = 3000;
    r[kAcc] = 1000;
    r[kDec] = 1000;
    r[kCp] = 300;
    r[kCi] = 150;
    r[kContinuousCurrent] = 3000;
    r[kLimitCurrent] = 8000;
    r[kLinkCheck] = kLinkCheckValue;
    r[kRunStatus] = kRunStatusRunning;
    return r;
}
