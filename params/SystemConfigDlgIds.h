/*
 * Numbers by which the dialog finds its controls. Radios of one group do not have consecutive ids,
 * so code that walks a group must go through the id tables in the dialog and not count up from the
 * first id.
 */
#pragma once
// Control ids of the SystemConfig dialog (template 137, resources/SystemConfigDlg.ui).
#include "platform/core/ControlIds.h"

namespace SystemConfigIds {

inline constexpr int kExit = 1;
inline constexpr int kDownload = 1006;
inline constexpr int kUpload = 1007;
inline constexpr int kPosFilterEnable = 1011;
inline constexpr int kVelFilterEnable = 1012;
inline constexpr int kGearNumerator = 1043;
inline constexpr int kGearDenominator = 1044;
inline constexpr int kMotor = 1067;
// The third signal radio has a lower id than the first two, and the fourth comes after the analog
// boxes.
inline constexpr int kSignal3 = 1068;
inline constexpr int kInput1 = 1069;
inline constexpr int kPosControl = 1070;
// Torque comes before Vel here, while kModeIds lists Vel before Torque to match ControlMode.
inline constexpr int kTorqueControl = 1071;
inline constexpr int kVelControl = 1072;
inline constexpr int kInput2 = 1073;
inline constexpr int kInput3 = 1074;
inline constexpr int kSignal1 = 1075;
inline constexpr int kSignal2 = 1076;
inline constexpr int kExternalControl = 1077;
inline constexpr int kInternalControl = 1078;
inline constexpr int kLine = 1079;
inline constexpr int kInputOffset = 1080;
inline constexpr int kSimCoefficient = 1081;
inline constexpr int kSignal4 = 1082;

// Written by hand from the constants above: a new id needs its own row here.
inline constexpr ControlIdName kAll[] = {
    {"kExit", kExit},
    {"kDownload", kDownload},
    {"kUpload", kUpload},
    {"kPosFilterEnable", kPosFilterEnable},
    {"kVelFilterEnable", kVelFilterEnable},
    {"kGearNumerator", kGearNumerator},
    {"kGearDenominator", kGearDenominator},
    {"kMotor", kMotor},
    {"kSignal3", kSignal3},
    {"kInput1", kInput1},
    {"kPosControl", kPosControl},
    {"kTorqueControl", kTorqueControl},
    {"kVelControl", kVelControl},
    {"kInput2", kInput2},
    {"kInput3", kInput3},
    {"kSignal1", kSignal1},
    {"kSignal2", kSignal2},
    {"kExternalControl", kExternalControl},
    {"kInternalControl", kInternalControl},
    {"kLine", kLine},
    {"kInputOffset", kInputOffset},
    {"kSimCoefficient", kSimCoefficient},
    {"kSignal4", kSignal4},
};

}  // namespace SystemConfigIds
