#include "sim/SimRegisters.h"

bool IsSimMonitorRegister(int address)
{
    return address >= kSimFirstMonitor && address <= kSimLastMonitor;
}

RegisterWords DefaultRegisters()
{
    RegisterWords r{};
    r[kRegControlMode] = ControlModeCode::kPosPulse;
    r[kRegSignalMode] = 0;  // pulse + direction
    r[kRegServoFlags] = static_cast<int16_t>(kServoFlagExternalControl);
    r[kRegLine] = 4000;
    r[kRegInputOffset] = 0;
    r[kRegSimCoefficient] = 100;
    r[kRegTempLimit] = 80;
    r[kRegOverVoltageLimit] = 60;
    r[kRegUnderVoltageLimit] = 18;
    r[kRegI2tLimit] = 150;
    r[kRegPp] = 300;
    r[kRegPd] = 0;
    r[kRegPf] = 90;
    r[kRegPosFilter] = 2;
    r[kRegGearNumerator] = 1;
    r[kRegGearDenominator] = 1;
    r[kRegPosErrorSetting] = 3000;
    r[kRegVp] = 500;
    r[kRegVi] = 1000;
    r[kRegVd] = 0;
    r[kRegVf] = 50;
    r[kRegVelFilter] = 1;
    r[kRegContinuousVel] = 2000;
    r[kRegVelLimit] = 3000;
    r[kRegAcc] = 1000;
    r[kRegDec] = 1000;
    r[kRegCp] = 300;
    r[kRegCi] = 150;
    r[kRegContinuousCurrent] = 3000;
    r[kRegLimitCurrent] = 8000;
    r[kRegLinkCheck] = kSimLinkCheckValue;
    r[kRegRunStatus] = static_cast<int16_t>(kRunStatusRunning);
    return r;
}
