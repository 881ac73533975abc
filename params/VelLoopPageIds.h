/*
 * Gives the page's nine controls named integer ids, then repeats them as name and id pairs in kAll
 * so that the set can be walked.
 */
#pragma once
// Control ids of the VelLoop page (template 141, resources/VelLoopPage.ui).
#include "platform/core/ControlIds.h"

namespace VelLoopIds {

inline constexpr int kAcc = 1062;
inline constexpr int kVd = 1042;
inline constexpr int kAff = 1038;
inline constexpr int kDec = 1063;
inline constexpr int kVelFilter = 1092;
inline constexpr int kVi = 1037;
inline constexpr int kVelLimit = 1064;
inline constexpr int kVp = 1036;
inline constexpr int kContinuousVel = 1061;

// A constant added above needs a row here too, its string spelled exactly like the constant.
inline constexpr ControlIdName kAll[] = {
    {"kAcc", kAcc},
    {"kVd", kVd},
    {"kAff", kAff},
    {"kDec", kDec},
    {"kVelFilter", kVelFilter},
    {"kVi", kVi},
    {"kVelLimit", kVelLimit},
    {"kVp", kVp},
    {"kContinuousVel", kContinuousVel},
};

}  // namespace VelLoopIds
