/*
 * Numbers by which the dialog finds its controls. The lamp ids do not run in the order of the
 * fault bits, so the dialog pairs them through a table of its own.
 */
#pragma once
// Control ids of the RunStatus dialog (template 144, resources/RunStatusDlg.ui).
#include "platform/core/ControlIds.h"

namespace RunStatusIds {

inline constexpr int kExit = 1;
inline constexpr int kRunLamp = 1093;
inline constexpr int kOverCurrentLamp = 1094;
inline constexpr int kOverTempLamp = 1095;
inline constexpr int kOverVoltageLamp = 1096;
inline constexpr int kPosErrorLamp = 1097;
inline constexpr int kUnderVoltageLamp = 1098;
inline constexpr int kEncoderErrorLamp = 1099;
inline constexpr int kOverLoadLamp = 1100;

// Written by hand from the constants above: a new id needs its own row here.
inline constexpr ControlIdName kAll[] = {
    {"kExit", kExit},
    {"kRunLamp", kRunLamp},
    {"kOverCurrentLamp", kOverCurrentLamp},
    {"kOverTempLamp", kOverTempLamp},
    {"kOverVoltageLamp", kOverVoltageLamp},
    {"kPosErrorLamp", kPosErrorLamp},
    {"kUnderVoltageLamp", kUnderVoltageLamp},
    {"kEncoderErrorLamp", kEncoderErrorLamp},
    {"kOverLoadLamp", kOverLoadLamp},
};

}  // namespace RunStatusIds
