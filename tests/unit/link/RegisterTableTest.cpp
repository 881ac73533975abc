// The register table and what is made from it: the groups in their queueing
// orders, the names, the monitor signals' registers and the boxes of every
// screen in their box order.
#include "link/DriveRegisters.h"
#include "link/MonitorSignal.h"
#include "link/RegisterTable.h"
#include "params/RegisterText.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<int> Listed(std::span<const int> group)
{
    return {group.begin(), group.end()};
}

struct Box {
    int address;
    int boxId;
    std::string label;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "{" << b.address << ", " << b.boxId << ", \"" << b.label << "\"}";
}

std::vector<Box> BoxesListed(RegisterScreen screen)
{
    std::vector<Box> out;
    for (const ScreenBox& b : BoxesOn(screen))
        out.push_back({b.address, b.boxId, b.label});
    return out;
}

TEST(RegisterTable, EachEntryIsOneAddressInRangeInAscendingOrder)
{
    ASSERT_FALSE(RegisterTable().empty());
    int previous = -1;
    for (const RegisterInfo& e : RegisterTable()) {
        EXPECT_GT(e.address, previous);
        EXPECT_TRUE(IsRegisterAddress(e.address)) << e.address;
        EXPECT_EQ(FindRegister(e.address), &e) << e.address;
        previous = e.address;
    }
    for (int address : {-1, kRegisterCount, 0, 100, 164})
        EXPECT_EQ(FindRegister(address), nullptr) << address;
}

TEST(RegisterTable, GroupsAreMadeInTheScreensQueueingOrders)
{
    // The orders the screens queue them in: fixed behaviour.
    const std::map<RegisterGroup, std::vector<int>> expected = {
        {RegisterGroup::PosLoop, {64, 65, 66, 69, 72}},
        {RegisterGroup::VelLoop, {80, 81, 82, 83, 84, 85, 86, 87, 88}},
        {RegisterGroup::CurrentLoop, {96, 97, 98, 99}},
        {RegisterGroup::Threshold, {58, 59, 60, 61}},
        {RegisterGroup::SystemConfig, {10, 70, 71, 6, 7, 8, 49, 50}},
        {RegisterGroup::GainPanel, {64, 65, 66, 83, 80, 81, 82, 96, 97}},
        {RegisterGroup::RunStatus, {129}},
        {RegisterGroup::Monitor, {133, 134, 135, 136, 137, 144, 145, 146, 160, 161, 162, 163}},
        {RegisterGroup::LinkCheck, {128}},
    };
    ASSERT_EQ(expected.size(), static_cast<size_t>(kRegisterGroupCount));
    for (const auto& [group, addresses] : expected) {
        EXPECT_EQ(Listed(GroupRegisters(group)), addresses) << static_cast<int>(group);
        for (int a : GroupRegisters(group)) {
            const RegisterInfo* r = FindRegister(a);
            ASSERT_NE(r, nullptr) << a;
            EXPECT_TRUE(r->In(group)) << a;
        }
    }
    // The names the rest of the program uses are the same lists.
    EXPECT_EQ(Listed(kGroupPosLoop), expected.at(RegisterGroup::PosLoop));
    EXPECT_EQ(Listed(kGroupVelLoop), expected.at(RegisterGroup::VelLoop));
    EXPECT_EQ(Listed(kGroupCurrentLoop), expected.at(RegisterGroup::CurrentLoop));
    EXPECT_EQ(Listed(kGroupThreshold), expected.at(RegisterGroup::Threshold));
    EXPECT_EQ(Listed(kGroupSystemConfig), expected.at(RegisterGroup::SystemConfig));
    EXPECT_EQ(Listed(kGroupGainPanel), expected.at(RegisterGroup::GainPanel));
    EXPECT_EQ(Listed(kGroupRunStatus), expected.at(RegisterGroup::RunStatus));
    EXPECT_EQ(Listed(kGroupMonitor), expected.at(RegisterGroup::Monitor));
    EXPECT_EQ(Listed(kGroupLinkCheck), expected.at(RegisterGroup::LinkCheck));
}

TEST(RegisterTable, EveryEntryIsNamedAndEveryNameIsOneEntrys)
{
    std::set<int> named;
    for (const RegisterName& n : kRegisterNames) {
        const RegisterInfo* r = FindRegister(n.address);
        ASSERT_NE(r, nullptr) << n.address;
        EXPECT_STREQ(r->name, n.name);
        EXPECT_STREQ(RegisterNameOf(n.address), n.name);
        EXPECT_FALSE(std::string(n.name).empty()) << n.address;
        named.insert(n.address);
    }
    EXPECT_EQ(named.size(), RegisterTable().size());
    // Names as the files and ardelctl have always written them.
    EXPECT_STREQ(RegisterNameOf(kRegVf), "Vf");
    EXPECT_STREQ(RegisterNameOf(kRegCp), "Cp");
    EXPECT_STREQ(RegisterNameOf(kRegPosErrorSetting), "Pos Error");
    EXPECT_STREQ(RegisterNameOf(kRegPosError), "Pos Error");
    EXPECT_STREQ(RegisterNameOf(kRegRealPosSecond), "Real Pos (second word)");
    EXPECT_STREQ(RegisterNameOf(kRegOverVoltageLimit), "Over  Voltage Limit");
    EXPECT_EQ(RegisterNameOf(100), nullptr);
    EXPECT_EQ(RegisterNameOf(-1), nullptr);
}

TEST(RegisterTable, EverySignalIsReadFromMonitoredRegistersOfTheTable)
{
    const std::vector<std::string> names = {
        "None",      "Pos Cmd",   "Real Pos",           "Pos Error",           "Vel Cmd",
        "Real Vel",  "Vel Error", "Torque Current Cmd", "Real Torque Current", "Test data1",
        "Test data2"};
    ASSERT_EQ(names.size(), static_cast<size_t>(kSignalCount));
    std::set<int> read;
    for (int i = 0; i < kSignalCount; ++i) {
        const SignalInfo& s = kSignals[static_cast<size_t>(i)];
        EXPECT_EQ(static_cast<int>(s.signal), i);
        EXPECT_EQ(s.name, names[static_cast<size_t>(i)]);
        if (s.signal == MonitorSignal::None) {
            EXPECT_EQ(s.first, -1);
            EXPECT_EQ(s.second, -1);
            continue;
        }
        for (int a : {s.first, s.second}) {
            if (a < 0)
                continue;
            const RegisterInfo* r = FindRegister(a);
            ASSERT_NE(r, nullptr) << s.name << " " << a;
            EXPECT_EQ(r->signal, s.signal) << a;
            EXPECT_TRUE(r->In(RegisterGroup::Monitor)) << a;
            read.insert(a);
        }
        const RegisterInfo* first = FindRegister(s.first);
        ASSERT_NE(first, nullptr) << s.name;
        EXPECT_EQ(first->word, s.second >= 0 ? SignalWord::First : SignalWord::Whole) << s.name;
        if (s.second >= 0) {
            EXPECT_EQ(FindRegister(s.second)->word, SignalWord::Second) << s.name;
            EXPECT_EQ(s.SampleRegister(), s.second);
        }
    }
    // The monitor group is the signals' registers, no more.
    const std::vector<int> monitor = Listed(kGroupMonitor);
    EXPECT_EQ(std::set<int>(monitor.begin(), monitor.end()), read);
    EXPECT_EQ(kSignals[static_cast<size_t>(MonitorSignal::PosCmd)].first, kRegPosCmdFirst);
    EXPECT_EQ(kSignals[static_cast<size_t>(MonitorSignal::PosCmd)].second, kRegPosCmdSecond);
    EXPECT_EQ(kSignals[static_cast<size_t>(MonitorSignal::TestData2)].first, kRegTestData2);
    EXPECT_EQ(kSignals[static_cast<size_t>(MonitorSignal::VelError)].scale, ScaleMode::Symmetric);
}

TEST(RegisterTable, EachPageShowsItsGroupInItsBoxOrder)
{
    // The pages' boxes in the order the pages read them, with their labels.
    const std::vector<Box> pos = {
        {64, 1039, "Pp:"}, {69, 1084, "Pos Filtter:"}, {66, 1066, "Pf:"}, {72, 1085, "Pos Error:"}, {65, 1045, "Pd:"}};
    const std::vector<Box> vel = {{87, 1062, "Acc:"},       {82, 1042, "Vd:"},          {83, 1038, "Aff:"},
                                  {88, 1063, "Dec:"},       {84, 1092, "Vel Filtter:"}, {81, 1037, "Vi:"},
                                  {86, 1064, "Vel Limit:"}, {80, 1036, "Vp:"},          {85, 1061, "Continuous Vel:"}};
    const std::vector<Box> current = {
        {98, 1086, "Continuous Current:"}, {97, 1050, "Ci:"}, {99, 1087, "Limit Current:"}, {96, 1049, "Cp:"}};
    const std::vector<Box> threshold = {{61, 1091, "I2T Limit:"},
                                        {58, 1088, "Temp. Limit:"},
                                        {59, 1089, "Over  Voltage Limit:"},
                                        {60, 1090, "Under Voltage Limit:"}};
    EXPECT_EQ(BoxesListed(RegisterScreen::PosLoopPage), pos);
    EXPECT_EQ(BoxesListed(RegisterScreen::VelLoopPage), vel);
    EXPECT_EQ(BoxesListed(RegisterScreen::CurrentLoopPage), current);
    EXPECT_EQ(BoxesListed(RegisterScreen::ThresholdPage), threshold);

    const std::pair<RegisterScreen, RegisterGroup> pages[] = {
        {RegisterScreen::PosLoopPage, RegisterGroup::PosLoop},
        {RegisterScreen::VelLoopPage, RegisterGroup::VelLoop},
        {RegisterScreen::CurrentLoopPage, RegisterGroup::CurrentLoop},
        {RegisterScreen::ThresholdPage, RegisterGroup::Threshold}};
    for (const auto& [screen, group] : pages) {
        std::set<int> shown;
        for (const ScreenBox& b : BoxesOn(screen))
            shown.insert(b.address);
        const std::vector<int> queued = Listed(GroupRegisters(group));
        EXPECT_EQ(shown, std::set<int>(queued.begin(), queued.end())) << FormOf(screen);
    }
}

TEST(RegisterTable, TheGainPanelsBoxesAreItsGroupWithTheirOwnLabels)
{
    const std::vector<Box> gains = {{64, 1039, "Pp:"}, {65, 1045, "Pd:"}, {66, 1066, "Pf:"},
                                    {83, 1038, "Vf:"}, {80, 1036, "Vp:"}, {81, 1037, "Vi:"},
                                    {82, 1042, "Vd:"}, {96, 1049, "Cd:"}, {97, 1050, "Ci:"}};
    EXPECT_EQ(BoxesListed(RegisterScreen::GainPanel), gains);
    std::vector<int> flagged;
    for (const ScreenBox& b : BoxesOn(RegisterScreen::GainPanel))
        flagged.push_back(b.address);
    EXPECT_EQ(flagged, Listed(kGroupGainPanel));
}

TEST(RegisterTable, SystemConfigShowsFiveBoxesAndThreePackedWords)
{
    const std::vector<Box> boxes = {{10, 1079, "Line:"},
                                    {70, 1043, "Molecular:"},
                                    {71, 1044, "Denominator:"},
                                    {49, 1080, "Input Offset:"},
                                    {50, 1081, "Simulation command weighted coefficient:"}};
    EXPECT_EQ(BoxesListed(RegisterScreen::SystemConfig), boxes);
    for (int packed : {kRegControlMode, kRegSignalMode, kRegServoFlags}) {
        const RegisterInfo* r = FindRegister(packed);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->shown[0].screen, RegisterScreen::SystemConfig) << packed;
        EXPECT_EQ(r->shown[0].boxId, kNoBox) << packed;
    }
}

TEST(RegisterTable, EveryBoxIsFoundByItsTemplateAndControlId)
{
    size_t boxes = 0;
    for (int s = 0; s < kRegisterScreenCount; ++s) {
        const auto screen = static_cast<RegisterScreen>(s);
        for (const ScreenBox& b : BoxesOn(screen)) {
            ++boxes;
            const RegisterInfo* r = RegisterOfBox(FormOf(screen), b.boxId);
            ASSERT_NE(r, nullptr) << FormOf(screen) << " " << b.boxId;
            EXPECT_EQ(r->address, b.address) << FormOf(screen) << " " << b.boxId;
            // What the box takes is what the box check lets through.
            EXPECT_GE(r->min, kRegisterValueMin) << b.address;
            EXPECT_LE(r->max, kRegisterValueMax) << b.address;
            EXPECT_LE(r->simDefault, r->max) << b.address;
            EXPECT_GE(r->simDefault, r->min) << b.address;
        }
    }
    EXPECT_EQ(boxes, 36u);
    // One id, two templates: Cp's box on the page and Cd's on the main window.
    EXPECT_EQ(RegisterOfBox("CurrentLoopPage", 1049)->address, kRegCp);
    EXPECT_EQ(RegisterOfBox("ServoMainDlg", 1049)->address, kRegCp);
    EXPECT_EQ(RegisterOfBox("SystemConfigDlg", 1049), nullptr);
    EXPECT_EQ(RegisterOfBox("ServoMainDlg", kNoBox), nullptr);
    EXPECT_EQ(FormOf(RegisterScreen::None), nullptr);
}

}  // namespace
