#pragma once
// Control ids of the PosLoop page (template 140, resources/PosLoopPage.ui).
#include "platform/core/ControlIds.h"

namespace PosLoopIds {

inline constexpr int kPp = 1039;
inline constexpr int kPosFilter = 1084;
inline constexpr int kPf = 1066;
inline constexpr int kPosError = 1085;
inline constexpr int kPd = 1045;

inline constexpr ControlIdName kAll[] = {
    {"kPp", kPp}, {"kPosFilter", kPosFilter}, {"kPf", kPf}, {"kPosError", kPosError}, {"kPd", kPd},
};

}  // namespace PosLoopIds
