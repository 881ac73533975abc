#pragma once
// Control ids of the Threshold page (template 143, resources/ThresholdPage.ui).
#include "platform/core/ControlIds.h"

namespace ThresholdIds {

inline constexpr int kI2tLimit = 1091;
inline constexpr int kTempLimit = 1088;
inline constexpr int kOverVoltageLimit = 1089;
inline constexpr int kUnderVoltageLimit = 1090;

inline constexpr ControlIdName kAll[] = {
    {"kI2tLimit", kI2tLimit},
    {"kTempLimit", kTempLimit},
    {"kOverVoltageLimit", kOverVoltageLimit},
    {"kUnderVoltageLimit", kUnderVoltageLimit},
};

}  // namespace ThresholdIds
