#include "link/RegisterTable.h"

#include "link/DriveRegisters.h"

#include <cstddef>
#include <initializer_list>

namespace {

using G = RegisterGroup;
using S = RegisterScreen;
using W = SignalWord;
using M = MonitorSignal;

struct Place {
    RegisterGroup group;
    int position;
};

constexpr std::array<int8_t, kRegisterGroupCount> Queued(std::initializer_list<Place> places)
{
    std::array<int8_t, kRegisterGroupCount> queue = NotQueued();
    for (const Place& p : places)
        queue[static_cast<size_t>(p.group)] = static_cast<int8_t>(p.position);
    return queue;
}

constexpr std::array<RegisterBox, 2> On(RegisterBox first, RegisterBox second = {})
{
    return {first, second};
}

// One entry per register, in address order. A box's order is its place in
// the order its screen reads its boxes (the gain panel's: its edited flags).
constexpr RegisterInfo kEntries[] = {
    // System Config: three packed words behind radio groups and check boxes, five boxes.
    {.address = kRegControlMode,
     .name = "Control mode word",
     .queue = Queued({{G::SystemConfig, 3}}),
     .shown = On({S::SystemConfig}),
     .simDefault = ControlModeCode::kPosPulse},
    {.address = kRegSignalMode,
     .name = "Signal mode word",
     .queue = Queued({{G::SystemConfig, 4}}),
     .shown = On({S::SystemConfig}),
     .simDefault = 0},  // pulse + direction
    {.address = kRegServoFlags,
     .name = "Servo flags word",
     .queue = Queued({{G::SystemConfig, 5}}),
     .shown = On({S::SystemConfig}),
     .simDefault = kServoFlagExternalControl},
    {.address = kRegLine,
     .name = "Line",
     .queue = Queued({{G::SystemConfig, 0}}),
     .shown = On({S::SystemConfig, 1079, "Line:", 0}),
     .simDefault = 4000},
    {.address = kRegInputOffset,
     .name = "Input Offset",
     .queue = Queued({{G::SystemConfig, 6}}),
     .shown = On({S::SystemConfig, 1080, "Input Offset:", 3}),
     .simDefault = 0},
    {.address = kRegSimCoefficient,
     .name = "Simulation command weighted coefficient",
     .queue = Queued({{G::SystemConfig, 7}}),
     .shown = On({S::SystemConfig, 1081, "Simulation command weighted coefficient:", 4}),
     .simDefault = 100},

    // Threshold setting page.
    {.address = kRegTempLimit,
     .name = "Temp. Limit",
     .queue = Queued({{G::Threshold, 0}}),
     .shown = On({S::ThresholdPage, 1088, "Temp. Limit:", 1}),
     .simDefault = 80},
    {.address = kRegOverVoltageLimit,
     .name = "Over  Voltage Limit",
     .queue = Queued({{G::Threshold, 1}}),
     .shown = On({S::ThresholdPage, 1089, "Over  Voltage Limit:", 2}),
     .simDefault = 60},
    {.address = kRegUnderVoltageLimit,
     .name = "Under Voltage Limit",
     .queue = Queued({{G::Threshold, 2}}),
     .shown = On({S::ThresholdPage, 1090, "Under Voltage Limit:", 3}),
     .simDefault = 18},
    {.address = kRegI2tLimit,
     .name = "I2T Limit",
     .queue = Queued({{G::Threshold, 3}}),
     .shown = On({S::ThresholdPage, 1091, "I2T Limit:", 0}),
     .simDefault = 150},

    // Pos Loop page; Pp, Pd and Pf also on the gain panel.
    {.address = kRegPp,
     .name = "Pp",
     .queue = Queued({{G::PosLoop, 0}, {G::GainPanel, 0}}),
     .shown = On({S::PosLoopPage, 1039, "Pp:", 0}, {S::GainPanel, 1039, "Pp:", 0}),
     .simDefault = 300},
    {.address = kRegPd,
     .name = "Pd",
     .queue = Queued({{G::PosLoop, 1}, {G::GainPanel, 1}}),
     .shown = On({S::PosLoopPage, 1045, "Pd:", 4}, {S::GainPanel, 1045, "Pd:", 1}),
     .simDefault = 0},
    {.address = kRegPf,
     .name = "Pf",
     .queue = Queued({{G::PosLoop, 2}, {G::GainPanel, 2}}),
     .shown = On({S::PosLoopPage, 1066, "Pf:", 2}, {S::GainPanel, 1066, "Pf:", 2}),
     .simDefault = 90},
    {.address = kRegPosFilter,
     .name = "Pos Filtter",
     .queue = Queued({{G::PosLoop, 3}}),
     .shown = On({S::PosLoopPage, 1084, "Pos Filtter:", 1}),
     .simDefault = 2},
    {.address = kRegGearNumerator,
     .name = "Molecular",
     .queue = Queued({{G::SystemConfig, 1}}),
     .shown = On({S::SystemConfig, 1043, "Molecular:", 1}),
     .simDefault = 1},
    {.address = kRegGearDenominator,
     .name = "Denominator",
     .queue = Queued({{G::SystemConfig, 2}}),
     .shown = On({S::SystemConfig, 1044, "Denominator:", 2}),
     .simDefault = 1},
    {.address = kRegPosErrorSetting,
     .name = "Pos Error",
     .queue = Queued({{G::PosLoop, 4}}),
     .shown = On({S::PosLoopPage, 1085, "Pos Error:", 3}),
     .simDefault = 3000},

    // Vel Loop page; Vp, Vi, Vd and Vf also on the gain panel.
    {.address = kRegVp,
     .name = "Vp",
     .queue = Queued({{G::VelLoop, 0}, {G::GainPanel, 4}}),
     .shown = On({S::VelLoopPage, 1036, "Vp:", 7}, {S::GainPanel, 1036, "Vp:", 4}),
     .simDefault = 500},
    {.address = kRegVi,
     .name = "Vi",
     .queue = Queued({{G::VelLoop, 1}, {G::GainPanel, 5}}),
     .shown = On({S::VelLoopPage, 1037, "Vi:", 5}, {S::GainPanel, 1037, "Vi:", 5}),
     .simDefault = 1000},
    {.address = kRegVd,
     .name = "Vd",
     .queue = Queued({{G::VelLoop, 2}, {G::GainPanel, 6}}),
     .shown = On({S::VelLoopPage, 1042, "Vd:", 1}, {S::GainPanel, 1042, "Vd:", 6}),
     .simDefault = 0},
    {.address = kRegVf,
     .name = "Vf",
     .queue = Queued({{G::VelLoop, 3}, {G::GainPanel, 3}}),
     .shown = On({S::VelLoopPage, 1038, "Aff:", 2}, {S::GainPanel, 1038, "Vf:", 3}),
     .simDefault = 50},
    {.address = kRegVelFilter,
     .name = "Vel Filtter",
     .queue = Queued({{G::VelLoop, 4}}),
     .shown = On({S::VelLoopPage, 1092, "Vel Filtter:", 4}),
     .simDefault = 1},
    {.address = kRegContinuousVel,
     .name = "Continuous Vel",
     .queue = Queued({{G::VelLoop, 5}}),
     .shown = On({S::VelLoopPage, 1061, "Continuous Vel:", 8}),
     .simDefault = 2000},
    {.address = kRegVelLimit,
     .name = "Vel Limit",
     .queue = Queued({{G::VelLoop, 6}}),
     .shown = On({S::VelLoopPage, 1064, "Vel Limit:", 6}),
     .simDefault = 3000},
    {.address = kRegAcc,
     .name = "Acc",
     .queue = Queued({{G::VelLoop, 7}}),
     .shown = On({S::VelLoopPage, 1062, "Acc:", 0}),
     .simDefault = 1000},
    {.address = kRegDec,
     .name = "Dec",
     .queue = Queued({{G::VelLoop, 8}}),
     .shown = On({S::VelLoopPage, 1063, "Dec:", 3}),
     .simDefault = 1000},

    // Current Loop page; Cp and Ci also on the gain panel.
    {.address = kRegCp,
     .name = "Cp",
     .queue = Queued({{G::CurrentLoop, 0}, {G::GainPanel, 7}}),
     .shown = On({S::CurrentLoopPage, 1049, "Cp:", 3}, {S::GainPanel, 1049, "Cd:", 7}),
     .simDefault = 300},
    {.address = kRegCi,
     .name = "Ci",
     .queue = Queued({{G::CurrentLoop, 1}, {G::GainPanel, 8}}),
     .shown = On({S::CurrentLoopPage, 1050, "Ci:", 1}, {S::GainPanel, 1050, "Ci:", 8}),
     .simDefault = 150},
    {.address = kRegContinuousCurrent,
     .name = "Continuous Current",
     .queue = Queued({{G::CurrentLoop, 2}}),
     .shown = On({S::CurrentLoopPage, 1086, "Continuous Current:", 0}),
     .simDefault = 3000},
    {.address = kRegLimitCurrent,
     .name = "Limit Current",
     .queue = Queued({{G::CurrentLoop, 3}}),
     .shown = On({S::CurrentLoopPage, 1087, "Limit Current:", 2}),
     .simDefault = 8000},

    // Read only. The simulated drive answers the link check with 1 whatever was written.
    {.address = kRegLinkCheck, .name = "Link check", .queue = Queued({{G::LinkCheck, 0}}), .simDefault = 1},
    {.address = kRegRunStatus,
     .name = "Run status word",
     .queue = Queued({{G::RunStatus, 0}}),
     .shown = On({S::RunStatus}),
     .simDefault = kRunStatusRunning},
    {.address = kRegPosCmdFirst,
     .name = "Pos Cmd (first word)",
     .queue = Queued({{G::Monitor, 0}}),
     .signal = M::PosCmd,
     .word = W::First},
    {.address = kRegPosCmdSecond,
     .name = "Pos Cmd (second word)",
     .queue = Queued({{G::Monitor, 1}}),
     .signal = M::PosCmd,
     .word = W::Second},
    {.address = kRegRealPosFirst,
     .name = "Real Pos (first word)",
     .queue = Queued({{G::Monitor, 2}}),
     .signal = M::RealPos,
     .word = W::First},
    {.address = kRegRealPosSecond,
     .name = "Real Pos (second word)",
     .queue = Queued({{G::Monitor, 3}}),
     .signal = M::RealPos,
     .word = W::Second},
    {.address = kRegPosError,
     .name = "Pos Error",
     .queue = Queued({{G::Monitor, 4}}),
     .signal = M::PosError,
     .word = W::Whole},
    {.address = kRegVelCmd,
     .name = "Vel Cmd",
     .queue = Queued({{G::Monitor, 5}}),
     .signal = M::VelCmd,
     .word = W::Whole},
    {.address = kRegRealVel,
     .name = "Real Vel",
     .queue = Queued({{G::Monitor, 6}}),
     .signal = M::RealVel,
     .word = W::Whole},
    {.address = kRegVelError,
     .name = "Vel Error",
     .queue = Queued({{G::Monitor, 7}}),
     .signal = M::VelError,
     .word = W::Whole},
    {.address = kRegTorqueCurrentCmd,
     .name = "Torque Current Cmd",
     .queue = Queued({{G::Monitor, 8}}),
     .signal = M::TorqueCurrentCmd,
     .word = W::Whole},
    {.address = kRegRealTorqueCurrent,
     .name = "Real Torque Current",
     .queue = Queued({{G::Monitor, 9}}),
     .signal = M::RealTorqueCurrent,
     .word = W::Whole},
    {.address = kRegTestData1,
     .name = "Test data1",
     .queue = Queued({{G::Monitor, 10}}),
     .signal = M::TestData1,
     .word = W::Whole},
    {.address = kRegTestData2,
     .name = "Test data2",
     .queue = Queued({{G::Monitor, 11}}),
     .signal = M::TestData2,
     .word = W::Whole},
};

// The monitor signals in catalogue order: display name and plot scale; the
// registers come from the entries above.
struct SignalRow {
    MonitorSignal signal;
    const char* name;
    ScaleMode scale;
};

constexpr SignalRow kSignalRows[] = {
    {M::None, "None", ScaleMode::Span},
    {M::PosCmd, "Pos Cmd", ScaleMode::Span},
    {M::RealPos, "Real Pos", ScaleMode::Span},
    {M::PosError, "Pos Error", ScaleMode::Symmetric},
    {M::VelCmd, "Vel Cmd", ScaleMode::Span},
    {M::RealVel, "Real Vel", ScaleMode::Span},
    {M::VelError, "Vel Error", ScaleMode::Symmetric},
    {M::TorqueCurrentCmd, "Torque Current Cmd", ScaleMode::Span},
    {M::RealTorqueCurrent, "Real Torque Current", ScaleMode::Span},
    {M::TestData1, "Test data1", ScaleMode::Span},
    {M::TestData2, "Test data2", ScaleMode::Span},
};

// What the rest is made from, checked as it is compiled: a faulty entry
// does not build.

constexpr bool AddressesAscendInRange()
{
    int previous = kRegFirst - 1;
    for (const RegisterInfo& e : kEntries) {
        if (e.address <= previous || !IsRegisterAddress(e.address))
            return false;
        previous = e.address;
    }
    return true;
}
static_assert(AddressesAscendInRange(), "entries: each address once, ascending, 0 to 164");

constexpr bool ValuesFitTheirRange()
{
    for (const RegisterInfo& e : kEntries)
        if (e.min > e.max || e.min < -32768 || e.max > 65535 || e.simDefault < e.min || e.simDefault > e.max)
            return false;
    return true;
}
static_assert(ValuesFitTheirRange(), "entries: a range within 16 bits that holds the default");

constexpr size_t CountIn(RegisterGroup group)
{
    size_t n = 0;
    for (const RegisterInfo& e : kEntries)
        n += e.In(group);
    return n;
}

// Each place of the group's queue held by exactly one entry.
constexpr bool QueueIsWhole(RegisterGroup group)
{
    const int n = static_cast<int>(CountIn(group));
    for (int place = 0; place < n; ++place) {
        int holders = 0;
        for (const RegisterInfo& e : kEntries)
            holders += e.QueuePosition(group) == place;
        if (holders != 1)
            return false;
    }
    for (const RegisterInfo& e : kEntries)
        if (e.QueuePosition(group) >= n)
            return false;
    return true;
}

constexpr bool EveryQueueIsWhole()
{
    for (int g = 0; g < kRegisterGroupCount; ++g)
        if (!QueueIsWhole(static_cast<RegisterGroup>(g)))
            return false;
    return true;
}
static_assert(EveryQueueIsWhole(), "entries: a group's queue places are 0 to n - 1, each held once");

template <RegisterGroup Group>
constexpr auto MakeGroup()
{
    std::array<int, CountIn(Group)> out{};
    for (const RegisterInfo& e : kEntries)
        if (e.In(Group))
            out[static_cast<size_t>(e.QueuePosition(Group))] = e.address;
    return out;
}

constexpr auto kPosLoop = MakeGroup<G::PosLoop>();
constexpr auto kVelLoop = MakeGroup<G::VelLoop>();
constexpr auto kCurrentLoop = MakeGroup<G::CurrentLoop>();
constexpr auto kThreshold = MakeGroup<G::Threshold>();
constexpr auto kSystemConfig = MakeGroup<G::SystemConfig>();
constexpr auto kGainPanel = MakeGroup<G::GainPanel>();
constexpr auto kRunStatus = MakeGroup<G::RunStatus>();
constexpr auto kMonitor = MakeGroup<G::Monitor>();
constexpr auto kLinkCheck = MakeGroup<G::LinkCheck>();

// By RegisterGroup.
constexpr std::array<std::span<const int>, kRegisterGroupCount> kGroups = {
    kPosLoop, kVelLoop, kCurrentLoop, kThreshold, kSystemConfig, kGainPanel, kRunStatus, kMonitor, kLinkCheck};

constexpr size_t CountBoxes(RegisterScreen screen)
{
    size_t n = 0;
    for (const RegisterInfo& e : kEntries)
        for (const RegisterBox& b : e.shown)
            n += b.screen == screen && b.boxId != kNoBox;
    return n;
}

// A screen's boxes: orders 0 to n - 1, each held once, each with a label,
// no control id twice; a place without a box has neither order nor label.
constexpr bool BoxesAreWhole(RegisterScreen screen)
{
    const int n = static_cast<int>(CountBoxes(screen));
    for (int order = 0; order < n; ++order) {
        int holders = 0;
        for (const RegisterInfo& e : kEntries)
            for (const RegisterBox& b : e.shown)
                holders += b.screen == screen && b.boxId != kNoBox && b.order == order;
        if (holders != 1)
            return false;
    }
    for (const RegisterInfo& e : kEntries) {
        for (const RegisterBox& b : e.shown) {
            if (b.screen != screen)
                continue;
            if (b.boxId == kNoBox ? (b.order != -1 || b.label) : (b.order < 0 || b.order >= n || !b.label))
                return false;
            for (const RegisterInfo& other : kEntries)
                for (const RegisterBox& o : other.shown)
                    if (&o != &b && o.screen == screen && b.boxId != kNoBox && o.boxId == b.boxId)
                        return false;
        }
    }
    return true;
}

constexpr bool EveryScreensBoxesAreWhole()
{
    for (const RegisterInfo& e : kEntries)
        for (const RegisterBox& b : e.shown)
            if (b.screen == S::None && (b.boxId != kNoBox || b.label || b.order != -1))
                return false;
    for (int s = 1; s < kRegisterScreenCount; ++s)
        if (!BoxesAreWhole(static_cast<RegisterScreen>(s)))
            return false;
    return true;
}
static_assert(EveryScreensBoxesAreWhole(), "entries: a screen's box orders are 0 to n - 1, each held once");

template <RegisterScreen Screen>
constexpr auto MakeBoxes()
{
    std::array<ScreenBox, CountBoxes(Screen)> out{};
    for (const RegisterInfo& e : kEntries)
        for (const RegisterBox& b : e.shown)
            if (b.screen == Screen && b.boxId != kNoBox)
                out[static_cast<size_t>(b.order)] = {e.address, b.boxId, b.label};
    return out;
}

constexpr auto kPosLoopBoxes = MakeBoxes<S::PosLoopPage>();
constexpr auto kVelLoopBoxes = MakeBoxes<S::VelLoopPage>();
constexpr auto kCurrentLoopBoxes = MakeBoxes<S::CurrentLoopPage>();
constexpr auto kThresholdBoxes = MakeBoxes<S::ThresholdPage>();
constexpr auto kSystemConfigBoxes = MakeBoxes<S::SystemConfig>();
constexpr auto kGainPanelBoxes = MakeBoxes<S::GainPanel>();
constexpr auto kRunStatusBoxes = MakeBoxes<S::RunStatus>();

// By RegisterScreen.
constexpr std::array<std::span<const ScreenBox>, kRegisterScreenCount> kBoxes = {
    std::span<const ScreenBox>{}, kPosLoopBoxes,   kVelLoopBoxes,  kCurrentLoopBoxes, kThresholdBoxes,
    kSystemConfigBoxes,           kGainPanelBoxes, kRunStatusBoxes};

constexpr size_t CountNamed()
{
    size_t n = 0;
    for (const RegisterInfo& e : kEntries)
        n += e.name != nullptr;
    return n;
}

constexpr auto MakeNames()
{
    std::array<RegisterName, CountNamed()> out{};
    size_t i = 0;
    for (const RegisterInfo& e : kEntries)
        if (e.name)
            out[i++] = {e.address, e.name};
    return out;
}

constexpr auto kNames = MakeNames();

constexpr auto MakeIndex()
{
    std::array<int16_t, kRegisterCount> index{};
    index.fill(-1);
    for (size_t i = 0; i < std::size(kEntries); ++i)
        index[static_cast<size_t>(kEntries[i].address)] = static_cast<int16_t>(i);
    return index;
}

constexpr auto kIndex = MakeIndex();

// The register holding `word` of `signal`, or -1.
constexpr int WordOf(MonitorSignal signal, SignalWord word)
{
    for (const RegisterInfo& e : kEntries)
        if (e.signal == signal && e.word == word)
            return e.address;
    return -1;
}

constexpr int CountWords(MonitorSignal signal, SignalWord word)
{
    int n = 0;
    for (const RegisterInfo& e : kEntries)
        n += e.signal == signal && e.word == word;
    return n;
}

// Each signal row in enum order; a signal is one whole word, or a first and
// a second; "None" has no register; an entry names a word exactly when it
// names a signal.
constexpr bool SignalsAreWhole()
{
    if (std::size(kSignalRows) != kSignalCount)
        return false;
    for (int i = 0; i < kSignalCount; ++i) {
        const MonitorSignal s = kSignalRows[i].signal;
        if (static_cast<int>(s) != i)
            return false;
        const int whole = CountWords(s, W::Whole), first = CountWords(s, W::First), second = CountWords(s, W::Second);
        const bool formed = (whole == 1 && first == 0 && second == 0) || (whole == 0 && first == 1 && second == 1);
        if (s == M::None ? whole + first + second != 0 : !formed)
            return false;
    }
    for (const RegisterInfo& e : kEntries)
        if ((e.signal == M::None) != (e.word == W::None))
            return false;
    return true;
}
static_assert(SignalsAreWhole(), "signals: each in enum order, formed by one word or by a first and a second");

constexpr std::array<SignalInfo, kSignalCount> MakeSignals()
{
    std::array<SignalInfo, kSignalCount> out{};
    for (size_t i = 0; i < out.size(); ++i) {
        const SignalRow& row = kSignalRows[i];
        const int whole = WordOf(row.signal, W::Whole);
        out[i] = {row.signal, row.name, whole >= 0 ? whole : WordOf(row.signal, W::First),
                  WordOf(row.signal, W::Second), row.scale};
    }
    return out;
}

}  // namespace

constinit const std::span<const int> kGroupPosLoop = kPosLoop;
constinit const std::span<const int> kGroupVelLoop = kVelLoop;
constinit const std::span<const int> kGroupCurrentLoop = kCurrentLoop;
constinit const std::span<const int> kGroupThreshold = kThreshold;
constinit const std::span<const int> kGroupSystemConfig = kSystemConfig;
constinit const std::span<const int> kGroupGainPanel = kGainPanel;
constinit const std::span<const int> kGroupRunStatus = kRunStatus;
constinit const std::span<const int> kGroupMonitor = kMonitor;
constinit const std::span<const int> kGroupLinkCheck = kLinkCheck;

constinit const std::span<const RegisterName> kRegisterNames = kNames;

constinit const std::array<SignalInfo, kSignalCount> kSignals = MakeSignals();

std::span<const RegisterInfo> RegisterTable()
{
    return kEntries;
}

const RegisterInfo* FindRegister(int address)
{
    if (!IsRegisterAddress(address))
        return nullptr;
    const int16_t i = kIndex[static_cast<size_t>(address)];
    return i < 0 ? nullptr : &kEntries[i];
}

std::span<const int> GroupRegisters(RegisterGroup group)
{
    return kGroups[static_cast<size_t>(group)];
}

std::span<const ScreenBox> BoxesOn(RegisterScreen screen)
{
    return kBoxes[static_cast<size_t>(screen)];
}

const char* FormOf(RegisterScreen screen)
{
    switch (screen) {
    case S::PosLoopPage:
        return "PosLoopPage";
    case S::VelLoopPage:
        return "VelLoopPage";
    case S::CurrentLoopPage:
        return "CurrentLoopPage";
    case S::ThresholdPage:
        return "ThresholdPage";
    case S::SystemConfig:
        return "SystemConfigDlg";
    case S::GainPanel:
        return "ServoMainDlg";
    case S::RunStatus:
        return "RunStatusDlg";
    case S::None:
        break;
    }
    return nullptr;
}

const RegisterInfo* RegisterOfBox(std::string_view form, int boxId)
{
    if (boxId == kNoBox)
        return nullptr;
    for (const RegisterInfo& e : kEntries)
        for (const RegisterBox& b : e.shown)
            if (b.boxId == boxId && b.screen != S::None && form == FormOf(b.screen))
                return &e;
    return nullptr;
}

const char* RegisterNameOf(int address)
{
    const RegisterInfo* r = FindRegister(address);
    return r ? r->name : nullptr;
}
