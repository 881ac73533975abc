/*
 * Gives the dialog's controls their numbers as compile-time constants and repeats them, paired
 * with their names, in one table. A constant that is added or removed needs the same change in
 * kAll.
 */
#pragma once
// Control ids of the Port Config dialog (template 134, resources/PortConfigDlg.ui).
#include "platform/core/ControlIds.h"

namespace PortConfigIds {

inline constexpr int kExit = 1;
inline constexpr int kConnect = 1006;
inline constexpr int kDisconnect = 1007;
inline constexpr int kLoadFromDriver = 1008;
inline constexpr int kLoadFromFile = 1009;
inline constexpr int kPort = 1039;
inline constexpr int kBaud = 1040;
inline constexpr int kDataBits = 1042;
inline constexpr int kParity = 1043;
inline constexpr int kStopBits = 1044;
inline constexpr int kClosedLoopStep = 1047;
inline constexpr int kBrushlessServo = 1048;
inline constexpr int kBrushServo = 1049;
inline constexpr int kLinkState = 1101;

// Has one entry for each constant above. The names are plain string literals, so renaming a
// constant leaves its old name here until the entry is edited too.
inline constexpr ControlIdName kAll[] = {
    {"kExit", kExit},
    {"kConnect", kConnect},
    {"kDisconnect", kDisconnect},
    {"kLoadFromDriver", kLoadFromDriver},
    {"kLoadFromFile", kLoadFromFile},
    {"kPort", kPort},
    {"kBaud", kBaud},
    {"kDataBits", kDataBits},
    {"kParity", kParity},
    {"kStopBits", kStopBits},
    {"kClosedLoopStep", kClosedLoopStep},
    {"kBrushlessServo", kBrushlessServo},
    {"kBrushServo", kBrushServo},
    {"kLinkState", kLinkState},
};

}  // namespace PortConfigIds
