// A report's drive sections from the values read: every register the screens
// show, in their groups with their labels, the System Config choices, the
// lamps; a register not read is marked, never filled in; and the JSON says
// the same.
#include "link/RegisterTable.h"
#include "report/ReportJson.h"
#include "report/ReportReference.h"
#include "report/ReportRegisters.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace {

// Gives each reported address a value of its own, a * 3 - 200 (address 64 gets -8), so a value
// filed under the wrong register shows up as a mismatch.
DriveValues EveryRegister()
{
    DriveValues values{};
    for (int a : ReportAddresses())
        values[static_cast<size_t>(a)] = static_cast<int16_t>(a * 3 - 200);
    // These four words are decoded into text or lamps, so they get chosen values. They must be set
    // after the loop, which would otherwise overwrite them.
    values[kRegControlMode] = 32;  // Pos Control, Digital
    values[kRegSignalMode] = 2;    // a Pulse code: no Singal radio shown for Digital
    values[kRegServoFlags] = 6;    // Internal Control, both filters
    values[kRegRunStatus] = static_cast<int16_t>(kRunStatusRunning | kRunStatusOverTemp);
    return values;
}

TEST(ReportContents, EveryGroupHoldsItsScreensRegistersWithTheirLabels)
{
    CommissioningReport report;
    FillDriveSections(EveryRegister(), report);
    // Listed in the order the report must hold its groups: the loop below uses one index for both,
    // so a reordered report fails even if every group is present.
    const std::pair<RegisterGroup, RegisterScreen> screens[] = {
        {RegisterGroup::GainPanel, RegisterScreen::GainPanel},
        {RegisterGroup::PosLoop, RegisterScreen::PosLoopPage},
        {RegisterGroup::VelLoop, RegisterScreen::VelLoopPage},
        {RegisterGroup::CurrentLoop, RegisterScreen::CurrentLoopPage},
        {RegisterGroup::Threshold, RegisterScreen::ThresholdPage},
        {RegisterGroup::SystemConfig, RegisterScreen::SystemConfig}};
    // Fatal on purpose, since the loop indexes report.groups by the length of screens.
    ASSERT_EQ(report.groups.size(), std::size(screens));
    for (size_t g = 0; g < std::size(screens); ++g) {
        const ReportGroup& group = report.groups[g];
        SCOPED_TRACE(group.title);
        // begin() and end() come from two separate calls, so GroupRegisters has to hand out the
        // same storage each time. Comparing as sets leaves order and duplicates within a group
        // unchecked.
        std::set<int> expected(GroupRegisters(screens[g].first).begin(), GroupRegisters(screens[g].first).end());
        std::set<int> found;
        for (const ReportRegister& r : group.registers) {
            found.insert(r.address);
            // Both sides are optionals, so a register left unread in the report would fail here
            // too.
            EXPECT_EQ(r.value, EveryRegister()[static_cast<size_t>(r.address)]);
            // Labels are checked only for registers that have a box on this screen; one without a
            // box passes unnoticed.
            for (const ScreenBox& box : BoxesOn(screens[g].second))
                if (box.address == r.address) {
                    // The screen's label ends in a colon and the report's does not, so "Cp" must
                    // match "Cp:".
                    EXPECT_EQ(r.label + ":", box.label);
                }
        }
        EXPECT_EQ(found, expected);
    }
    EXPECT_EQ(report.groups[3].title, "Parameter Config: Current Loop");
    // The gain panel's "Cd:" is the page's "Cp:".
    EXPECT_EQ(report.groups[0].registers[7].label, "Cd");
    EXPECT_EQ(report.groups[3].registers[0].label, "Cp");
}

TEST(ReportContents, PackedWordsCarryTheirChoicesAndTheStatusItsLamps)
{
    CommissioningReport report;
    FillDriveSections(EveryRegister(), report);
    const ReportGroup& system = report.groups.back();
    // Returns a copy. An address missing from the group gives an empty record, which then fails
    // the comparisons of its meaning.
    auto row = [&](int address) {
        for (const ReportRegister& r : system.registers)
            if (r.address == address)
                return r;
        return ReportRegister{};
    };
    EXPECT_TRUE(row(kRegControlMode).packed);
    EXPECT_EQ(row(kRegControlMode).meaning, "Control Mode: Pos Control; Input: Digital");
    // The choice has no name under Digital input, so the raw number is reported with the reason
    // instead of being dropped.
    EXPECT_EQ(row(kRegSignalMode).meaning, "Singal: radio 2, not shown for this Control Mode and Input");
    EXPECT_EQ(row(kRegServoFlags).meaning,
              "Servo Control: Internal Control; Pos Fillter Enable: checked; Vel Filtter Enable: checked");
    EXPECT_FALSE(row(kRegLine).packed);

    ASSERT_EQ(report.runStatus.lamps.size(), 8u);
    for (const ReportLamp& lamp : report.runStatus.lamps) {
        SCOPED_TRACE(lamp.name);
        // Green does not simply mirror a set bit: Running and Over Temp are both set in the word,
        // yet only Over Temp may be other than green.
        EXPECT_EQ(lamp.green, lamp.name != "Over Temp");
    }
}

TEST(ReportContents, ARegisterNotReadIsMarkedAndNeverFilledIn)
{
    DriveValues values = EveryRegister();
    // One plain register, one packed word and the status word, because each reaches the report by
    // its own route: a value, decoded choices, and lamps.
    values[kRegPp].reset();
    values[kRegServoFlags].reset();
    values[kRegRunStatus].reset();
    CommissioningReport report;
    FillDriveSections(values, report);
    for (const ReportGroup& g : report.groups)
        for (const ReportRegister& r : g.registers)
            if (r.address == kRegPp || r.address == kRegServoFlags) {
                EXPECT_FALSE(r.value.has_value()) << g.title;
                // An unread packed word must not be decoded as if it were 0, which would report
                // settings the drive never gave.
                EXPECT_EQ(r.meaning, "") << g.title;
            }
    for (const ReportChoice& c : report.systemConfig)
        EXPECT_NE(c.address, kRegServoFlags) << c.setting;
    // No lamps at all, rather than eight lamps in a default colour that would read as a real
    // status.
    EXPECT_TRUE(report.runStatus.lamps.empty());

    // Parsing the text back also proves that it is valid JSON. The document is const, so looking
    // up a key cannot insert it as null and make the null checks pass by accident.
    const nlohmann::json doc = nlohmann::json::parse(FormatReportJson(report));
    const nlohmann::json& pp = doc["groups"][0]["registers"][0];
    EXPECT_EQ(pp["address"], kRegPp);
    EXPECT_TRUE(pp["value"].is_null());
    EXPECT_EQ(pp["unread"], "not read");
    EXPECT_TRUE(doc["runStatus"]["value"].is_null());
    EXPECT_EQ(doc["runStatus"]["unread"], "not read");
}

TEST(ReportContents, TheReferenceListsWhatDiffersOfWhatWasRead)
{
    DriveValues values = EveryRegister();
    ParameterFile file;
    file.set = ParameterSet::All;
    file.date = "2026-12-21T10:59:13Z";
    // One register for each outcome: kRegLine equal, kRegPp one higher in the file than in the
    // drive, kRegVi not read, kRegRealVel not a setting.
    file.registers = {{kRegLine, *values[kRegLine]},
                      {kRegPp, static_cast<int16_t>(*values[kRegPp] + 1)},
                      {kRegVi, 7},
                      {kRegRealVel, 5}};  // a record only: never compared
    // Cleared only after the file is built. With no drive value to set against the file's 7, it
    // counts neither as compared nor as different.
    values[kRegVi].reset();
    const ReportReference r = CompareWithReference("a.json", file, values);
    // Only kRegLine and kRegPp count, and of these only kRegPp differs.
    EXPECT_EQ(r.compared, 2u);
    ASSERT_EQ(r.differences.size(), 1u);
    EXPECT_EQ(r.differences[0].address, kRegPp);
    EXPECT_EQ(r.differences[0].name, "Pp");
    EXPECT_EQ(r.differences[0].fileValue, *values[kRegPp] + 1);
    EXPECT_EQ(r.differences[0].driveValue, *values[kRegPp]);
    EXPECT_EQ(r.fileDate, "2026-12-21T10:59:13Z");
}

TEST(ReportContents, TheJsonHoldsTheHeaderNoteAndStepsAsGiven)
{
    CommissioningReport report;
    report.header.date = "2026-12-21T17:11:52.905+01:00";
    report.header.program = "ardelctl 1.0";
    report.header.port = "/dev/ttyUSB0";
    report.header.adapter = "FT232R USB UART (FTDI, serial A10KZQ5)";
    report.header.baud = 38400;
    // Even parity and one stop bit, which the JSON writes together with the eight data bits as
    // "8E1".
    report.header.format = {kParityEven, 1};
    report.header.slave = 7;
    report.header.link.requests = 31;
    // The line break has to be escaped in the JSON text and come back unchanged.
    report.note = "Retuned.\nLimits checked.";
    // A two-byte UTF-8 letter written as escapes; it must survive the round trip. The second
    // escape ends at the l, which is not a hex digit.
    report.engineer = std::string("J. M\xC3\xBCller");
    ReportSteps steps;
    steps.file = "run.csv";
    ReportStep step;
    step.fromMs = 10;
    step.toMs = 90;
    // Only some figures are set. The settling time stays empty and must come out as null, not as
    // 0.
    step.figures.hasStep = true;
    step.figures.stepSize = 100;
    step.figures.riseTimeMs = 12.5;
    step.command = {{10, 0}, {50, 100}};
    // The last two values are the count of steps left out, 3, and the flag for a pair measured
    // over the whole run.
    steps.pairs.push_back({"Pos Cmd", "Real Pos", {step}, 3, false});
    report.steps = steps;

    const nlohmann::json doc = nlohmann::json::parse(FormatReportJson(report));
    EXPECT_EQ(doc["date"], report.header.date);
    EXPECT_EQ(doc["link"]["adapter"], report.header.adapter);
    EXPECT_TRUE(doc["link"]["adapterStableName"].is_null());
    EXPECT_EQ(doc["link"]["lineFormat"], "8E1");
    EXPECT_EQ(doc["link"]["slave"], 7);
    EXPECT_EQ(doc["link"]["statistics"]["requests"], 31);
    EXPECT_TRUE(doc["link"]["statistics"]["latencyMs"].is_null());
    EXPECT_EQ(doc["note"], report.note);
    EXPECT_EQ(doc["by"], report.engineer);
    EXPECT_TRUE(doc["reference"].is_null());
    const nlohmann::json& s = doc["steps"]["pairs"][0];
    EXPECT_EQ(s["stepsLeftOut"], 3);
    EXPECT_EQ(s["steps"][0]["riseTimeMs"], 12.5);
    EXPECT_TRUE(s["steps"][0]["settlingTimeMs"].is_null());
    // Each sample becomes a [time, value] pair, so {50, 100} is written as [50.0, 100.0].
    EXPECT_EQ(s["steps"][0]["command"], nlohmann::json::parse("[[10.0, 0.0], [50.0, 100.0]]"));
}

}  // namespace
