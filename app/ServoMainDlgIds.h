/*
 * Gives the numbers by which the window's code reaches its controls, then groups them into arrays
 * so that a loop can serve four channels, or switch a set of controls, without naming each one.
 * The per-channel arrays share one index, 0 for CN1 to 3 for CN4. Two further lists hold what
 * depends on the drive link and what is locked while monitoring; a control may stand in both, in
 * one or in neither. The last table pairs each constant with its name.
 */
#pragma once
// Control ids of the main window (template 102, resources/ServoMainDlg.ui).
#include "platform/core/ControlIds.h"

#include <array>

namespace MainIds {

inline constexpr int kExit = 1;
// In kLinkControls but not in kMonitorLocked, so the monitoring lock leaves this button alone.
inline constexpr int kMonitor = 3;
inline constexpr int kSystemConfig = 4;
inline constexpr int kPortState = 1001;
inline constexpr int kLinkState = 1012;
inline constexpr int kMsgLog = 1020;
inline constexpr int kViewSent = 1021;
inline constexpr int kViewReceived = 1022;
inline constexpr int kMonitorTime = 1023;
inline constexpr int kCurve = 1024;
inline constexpr int kSampleTime = 1025;
inline constexpr int kParaConfig = 1035;
inline constexpr int kParaUpload = 1040;
inline constexpr int kDigitalRef = 1056;
// In kMonitorLocked but not in kLinkControls: a port must still be choosable when there is no
// link.
inline constexpr int kPortControl = 1070;
inline constexpr int kRunStatus = 1071;
inline constexpr int kGainUpload = 1082;

// The gain boxes.
inline constexpr int kPpEdit = 1039;
// The gain ids are not one run. A test for 1036 to 1050 would miss kPfEdit (1066) and take in
// kParaUpload (1040).
inline constexpr int kPdEdit = 1045;
inline constexpr int kPfEdit = 1066;
inline constexpr int kVpEdit = 1036;
inline constexpr int kViEdit = 1037;
inline constexpr int kVdEdit = 1042;
inline constexpr int kVfEdit = 1038;
inline constexpr int kCdEdit = 1049;
inline constexpr int kCiEdit = 1050;

// The four channels CN1 to CN4.
inline constexpr int kCn1Signal = 1062;
inline constexpr int kCn2Signal = 1063;
inline constexpr int kCn3Signal = 1064;
inline constexpr int kCn4Signal = 1065;
// Colour ids do not follow channel order: CN1 is 1008 and CN2 is 1006, so go through kColorButtons
// instead of adding the channel index to a base.
inline constexpr int kCn1Color = 1008;
inline constexpr int kCn2Color = 1006;
inline constexpr int kCn3Color = 1009;
inline constexpr int kCn4Color = 1007;
// The width fields and their spins are in neither kLinkControls nor kMonitorLocked, unlike the
// colour buttons, which need the link.
inline constexpr int kCn1Width = 1026;
inline constexpr int kCn2Width = 1027;
inline constexpr int kCn3Width = 1028;
inline constexpr int kCn4Width = 1032;
inline constexpr int kCn1WidthSpin = 1029;
inline constexpr int kCn2WidthSpin = 1030;
inline constexpr int kCn3WidthSpin = 1031;
inline constexpr int kCn4WidthSpin = 1033;
inline constexpr int kCn1Max = 1013;
inline constexpr int kCn1Min = 1014;
inline constexpr int kCn1Average = 1015;
inline constexpr int kCn2Max = 1016;
inline constexpr int kCn2Min = 1017;
inline constexpr int kCn2Average = 1018;
inline constexpr int kCn3Max = 1041;
// CN3's three numbers have a gap: 1042 is the gain box kVdEdit, so kCn3Max + 1 would reach a gain,
// not this minimum.
inline constexpr int kCn3Min = 1043;
inline constexpr int kCn3Average = 1044;
inline constexpr int kCn4Max = 1046;
inline constexpr int kCn4Min = 1047;
inline constexpr int kCn4Average = 1048;

// Per channel, CN1 to CN4.
inline constexpr std::array<int, 4> kSignalCombos = {kCn1Signal, kCn2Signal, kCn3Signal, kCn4Signal};
// Keep channel order here: index 1 must give CN2, here 1006. The size is fixed at 4, and an entry
// left out would silently become id 0.
inline constexpr std::array<int, 4> kColorButtons = {kCn1Color, kCn2Color, kCn3Color, kCn4Color};
inline constexpr std::array<int, 4> kWidthEdits = {kCn1Width, kCn2Width, kCn3Width, kCn4Width};
inline constexpr std::array<int, 4> kWidthSpins = {kCn1WidthSpin, kCn2WidthSpin, kCn3WidthSpin, kCn4WidthSpin};
// FitToScreen walks this array together with kMinFields and kAverageFields in one braced list,
// which needs all three to have the same type and so the same length.
inline constexpr std::array<int, 4> kMaxFields = {kCn1Max, kCn2Max, kCn3Max, kCn4Max};
inline constexpr std::array<int, 4> kMinFields = {kCn1Min, kCn2Min, kCn3Min, kCn4Min};
inline constexpr std::array<int, 4> kAverageFields = {kCn1Average, kCn2Average, kCn3Average, kCn4Average};

// The controls that need the drive link, in the order they are switched.
inline constexpr std::array<int, 25> kLinkControls = {
    kParaUpload, kParaConfig, kSystemConfig, kMonitor,  kRunStatus, kPpEdit,      kPdEdit,    kPfEdit,    kVpEdit,
    kViEdit,     kVdEdit,     kVfEdit,       kCdEdit,   kCiEdit,    kGainUpload,  kCn1Signal, kCn2Signal, kCn3Signal,
    kCn4Signal,  kCn1Color,   kCn2Color,     kCn3Color, kCn4Color,  kMonitorTime, kSampleTime};
// What monitoring locks: "Para UpLoad", "Para Config", "System Config",
// "Port Control", "Run Status", "Exit".
inline constexpr std::array<int, 6> kMonitorLocked = {kParaUpload,  kParaConfig, kSystemConfig,
                                                      kPortControl, kRunStatus,  kExit};

// Kept by hand: its length follows the entries, so a constant added above but forgotten here
// raises no error.
inline constexpr ControlIdName kAll[] = {
    {"kExit", kExit},
    {"kMonitor", kMonitor},
    {"kSystemConfig", kSystemConfig},
    {"kPortState", kPortState},
    {"kLinkState", kLinkState},
    {"kMsgLog", kMsgLog},
    {"kViewSent", kViewSent},
    {"kViewReceived", kViewReceived},
    {"kMonitorTime", kMonitorTime},
    {"kCurve", kCurve},
    {"kSampleTime", kSampleTime},
    {"kParaConfig", kParaConfig},
    {"kParaUpload", kParaUpload},
    {"kDigitalRef", kDigitalRef},
    {"kPortControl", kPortControl},
    {"kRunStatus", kRunStatus},
    {"kGainUpload", kGainUpload},
    {"kPpEdit", kPpEdit},
    {"kPdEdit", kPdEdit},
    {"kPfEdit", kPfEdit},
    {"kVpEdit", kVpEdit},
    {"kViEdit", kViEdit},
    {"kVdEdit", kVdEdit},
    {"kVfEdit", kVfEdit},
    {"kCdEdit", kCdEdit},
    {"kCiEdit", kCiEdit},
    {"kCn1Signal", kCn1Signal},
    {"kCn2Signal", kCn2Signal},
    {"kCn3Signal", kCn3Signal},
    {"kCn4Signal", kCn4Signal},
    {"kCn1Color", kCn1Color},
    {"kCn2Color", kCn2Color},
    {"kCn3Color", kCn3Color},
    {"kCn4Color", kCn4Color},
    {"kCn1Width", kCn1Width},
    {"kCn2Width", kCn2Width},
    {"kCn3Width", kCn3Width},
    {"kCn4Width", kCn4Width},
    {"kCn1WidthSpin", kCn1WidthSpin},
    {"kCn2WidthSpin", kCn2WidthSpin},
    {"kCn3WidthSpin", kCn3WidthSpin},
    {"kCn4WidthSpin", kCn4WidthSpin},
    {"kCn1Max", kCn1Max},
    {"kCn1Min", kCn1Min},
    {"kCn1Average", kCn1Average},
    {"kCn2Max", kCn2Max},
    {"kCn2Min", kCn2Min},
    {"kCn2Average", kCn2Average},
    {"kCn3Max", kCn3Max},
    {"kCn3Min", kCn3Min},
    {"kCn3Average", kCn3Average},
    {"kCn4Max", kCn4Max},
    {"kCn4Min", kCn4Min},
    {"kCn4Average", kCn4Average},
};

}  // namespace MainIds
