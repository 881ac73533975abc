#pragma once
// The register table: one entry per register the system knows, holding
// everything known about it. The groups (kGroup* in DriveRegisters.h), the
// names, the monitor signals' registers, the boxes of the pages and panels,
// the simulated drive's defaults and the tooltips' ranges are all made from
// it. The entries are in RegisterTable.cpp and only there, so that adding one
// rebuilds that file alone. Qt-free.
#include "link/MonitorSignal.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// The groups in which the screens read and write registers.
enum class RegisterGroup : uint8_t {
    PosLoop,
    VelLoop,
    CurrentLoop,
    Threshold,
    SystemConfig,
    GainPanel,
    RunStatus,
    Monitor,
    LinkCheck,
};
inline constexpr int kRegisterGroupCount = 9;

// The screens that show registers.
enum class RegisterScreen : uint8_t {
    None,
    PosLoopPage,
    VelLoopPage,
    CurrentLoopPage,
    ThresholdPage,
    SystemConfig,
    GainPanel,  // on the main window
    RunStatus,
};
inline constexpr int kRegisterScreenCount = 8;

// The part of a monitor signal a register holds.
enum class SignalWord : uint8_t { None, Whole, First, Second };

// The box id of a register a screen shows by other controls (radio groups, lamps).
inline constexpr int kNoBox = 0;

struct RegisterBox {
    RegisterScreen screen = RegisterScreen::None;
    int boxId = kNoBox;           // the control id of the box
    const char* label = nullptr;  // the box's label as the screen shows it ("Aff:")
    int order = -1;               // its place in the order the screen reads its boxes
};

constexpr std::array<int8_t, kRegisterGroupCount> NotQueued()
{
    std::array<int8_t, kRegisterGroupCount> queue{};
    queue.fill(-1);
    return queue;
}

struct RegisterInfo {
    int address = -1;
    const char* name = nullptr;  // on-screen label without the colon, or what it holds
    // Its place in each group's queueing order; -1 where it is not in the group.
    std::array<int8_t, kRegisterGroupCount> queue = NotQueued();
    std::array<RegisterBox, 2> shown{};  // the screens that show it, and their boxes
    MonitorSignal signal = MonitorSignal::None;
    SignalWord word = SignalWord::None;
    int16_t simDefault = 0;  // what the simulated drive starts with
    // What its box takes; the drive documents no narrower range for any register.
    int32_t min = -32768;
    int32_t max = 32767;
    const char* unit = nullptr;  // null: the raw word, no unit

    constexpr int QueuePosition(RegisterGroup group) const { return queue[static_cast<size_t>(group)]; }
    constexpr bool In(RegisterGroup group) const { return QueuePosition(group) >= 0; }
};

// Every entry, in address order.
std::span<const RegisterInfo> RegisterTable();
// The entry of `address`, or null for an address the table does not know.
const RegisterInfo* FindRegister(int address);

// The registers of `group` in the order its screen queues them.
std::span<const int> GroupRegisters(RegisterGroup group);

// A box of a screen and the register it shows.
struct ScreenBox {
    int address;
    int boxId;
    const char* label;
};
// The boxes of `screen` in its box order (radio groups and lamps not included).
std::span<const ScreenBox> BoxesOn(RegisterScreen screen);

// The template that holds the screen's controls ("PosLoopPage"; the gain
// panel's is the main window's, "ServoMainDlg"); null for None.
const char* FormOf(RegisterScreen screen);
// The entry of the register whose box is control `boxId` of template `form`, or null.
const RegisterInfo* RegisterOfBox(std::string_view form, int boxId);

struct RegisterName {
    int address;
    const char* name;
};
// Every named register in address order (ardelctl, the parameter files).
extern const std::span<const RegisterName> kRegisterNames;
// The name of a register, or null for an address that no screen names.
const char* RegisterNameOf(int address);
