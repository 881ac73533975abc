/*
 * Turns an array of register values into the parts of a report that describe the drive. One table
 * of groups serves both ends: ReportAddresses collects from it the addresses to read, and
 * FillDriveSections goes through it again to build the groups. The packed words are decoded once
 * into System Config choices, which fill a section of their own and also give the packed rows
 * their meaning. Run status stands outside the table, so both functions add it separately.
 */
#include "report/ReportRegisters.h"

#include "link/RegisterTable.h"
#include "params/ParamsTexts.h"
#include "params/RunStatusLamps.h"
#include "params/SystemConfigChoices.h"
#include "report/ReportTexts.h"

#include <algorithm>
#include <string>

namespace {

struct GroupOnScreen {
    RegisterGroup group;
    RegisterScreen screen;
};

// In the order a report lists them: the main window's, then Parameter Config's pages in tab order.
constexpr GroupOnScreen kGroups[] = {
    {RegisterGroup::GainPanel, RegisterScreen::GainPanel},
    {RegisterGroup::PosLoop, RegisterScreen::PosLoopPage},
    {RegisterGroup::VelLoop, RegisterScreen::VelLoopPage},
    {RegisterGroup::CurrentLoop, RegisterScreen::CurrentLoopPage},
    {RegisterGroup::Threshold, RegisterScreen::ThresholdPage},
    {RegisterGroup::SystemConfig, RegisterScreen::SystemConfig},
};

// Takes off one colon at most; back() is undefined on an empty string, hence the first test.
std::string WithoutColon(std::string label)
{
    if (!label.empty() && label.back() == ':')
        label.pop_back();
    return label;
}

// The page titles pick their tab text by position, 0 to 3, so they depend on the order of
// kParamTabTexts.
std::string Title(RegisterScreen screen)
{
    switch (screen) {
    case RegisterScreen::GainPanel:
        return kGainTitle;
    case RegisterScreen::PosLoopPage:
        return std::string(kParamConfigTitle) + ": " + kParamTabTexts[0];
    case RegisterScreen::VelLoopPage:
        return std::string(kParamConfigTitle) + ": " + kParamTabTexts[1];
    case RegisterScreen::CurrentLoopPage:
        return std::string(kParamConfigTitle) + ": " + kParamTabTexts[2];
    case RegisterScreen::ThresholdPage:
        return std::string(kParamConfigTitle) + ": " + kParamTabTexts[3];
    case RegisterScreen::SystemConfig:
        return kSystemConfigTitle;
    default:
        return "";
    }
}

// The label of a packed word: the titles of the controls that show it.
std::string PackedLabel(int address)
{
    switch (address) {
    case kRegControlMode:
        return std::string(kControlModeTitle) + ", " + kInputTitle;
    case kRegSignalMode:
        return kSignalTitle;
    case kRegServoFlags:
        return WithoutColon(kServoControlLabel) + ", " + kPosFilterEnableText + ", " + kVelFilterEnableText;
    default:
        return "";
    }
}

// These are the same three addresses as the cases of PackedLabel; one added here alone would get
// an empty label.
bool IsPacked(int address)
{
    return address == kRegControlMode || address == kRegSignalMode || address == kRegServoFlags;
}

// The first labelled box on the given screen wins, so a register shown on several screens carries
// the wording of the one being listed. The register's name is the fallback, then an empty string.
std::string Label(const RegisterInfo& entry, RegisterScreen screen)
{
    if (IsPacked(entry.address))
        return PackedLabel(entry.address);
    for (const RegisterBox& box : entry.shown)
        if (box.screen == screen && box.label)
            return WithoutColon(box.label);
    return entry.name ? entry.name : "";
}

// The cast to uint16_t keeps the bit pattern of a word whose top bit is set: -32768 becomes 32768
// instead of a negative int.
std::optional<int> Word(const DriveValues& values, int address)
{
    const auto& v = values[static_cast<size_t>(address)];
    return v ? std::optional<int>(static_cast<uint16_t>(*v)) : std::nullopt;
}

}  // namespace

std::vector<int> ReportAddresses()
{
    std::vector<int> out;
    for (const GroupOnScreen& g : kGroups)
        for (int a : GroupRegisters(g.group))
            out.push_back(a);
    for (int a : kGroupRunStatus)
        out.push_back(a);
    // unique removes only neighbouring duplicates, so the sort must come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void FillDriveSections(const DriveValues& values, CommissioningReport& report)
{
    const std::vector<SystemConfigChoice> choices =
        SystemConfigChoices(Word(values, kRegControlMode), Word(values, kRegSignalMode), Word(values, kRegServoFlags));
    report.systemConfig.clear();
    for (const SystemConfigChoice& c : choices)
        report.systemConfig.push_back({c.address, c.setting, c.choice, c.shown});

    report.groups.clear();
    for (const GroupOnScreen& g : kGroups) {
        ReportGroup group{Title(g.screen), {}};
        // A copy, since the sort for the gain panel reorders it.
        std::vector<int> addresses(GroupRegisters(g.group).begin(), GroupRegisters(g.group).end());
        // The pages show their boxes in their queue order; the gain panel shows
        // its boxes Pos, Vel, Current, each in address order.
        if (g.screen == RegisterScreen::GainPanel)
            std::sort(addresses.begin(), addresses.end());
        for (int address : addresses) {
            const RegisterInfo* entry = FindRegister(address);
            ReportRegister r;
            r.address = address;
            r.label = entry ? Label(*entry, g.screen) : "";
            // Stays empty for a register that was not read; its row is listed all the same.
            r.value = values[static_cast<size_t>(address)];
            r.packed = IsPacked(address);
            if (r.packed) {
                // A packed word can hold several settings; they are joined in the order of the
                // choices.
                for (const SystemConfigChoice& c : choices)
                    if (c.address == address)
                        r.meaning += (r.meaning.empty() ? "" : "; ") + c.setting + ": " + c.choice;
            } else if (entry && entry->unit) {
                r.meaning = entry->unit;
            }
            group.registers.push_back(std::move(r));
        }
        report.groups.push_back(std::move(group));
    }

    report.runStatus = {kRegRunStatus, values[static_cast<size_t>(kRegRunStatus)], {}};
    // Without the word the list of lamps stays empty, so that no lamp is shown as off by mistake.
    if (report.runStatus.word)
        for (const RunStatusLamp& lamp : kRunStatusLamps)
            report.runStatus.lamps.push_back(
                {lamp.name, lamp.bit, LampGreen(lamp, static_cast<uint16_t>(*report.runStatus.word)), lamp.fault});
}
