#pragma once
// Control ids of the CurrentLoop page (template 142, resources/CurrentLoopPage.ui).
#include "platform/core/ControlIds.h"

namespace CurrentLoopIds {

inline constexpr int kContinuousCurrent = 1086;
inline constexpr int kCi = 1050;
inline constexpr int kLimitCurrent = 1087;
inline constexpr int kCp = 1049;

inline constexpr ControlIdName kAll[] = {
    {"kContinuousCurrent", kContinuousCurrent},
    {"kCi", kCi},
    {"kLimitCurrent", kLimitCurrent},
    {"kCp", kCp},
};

}  // namespace CurrentLoopIds
