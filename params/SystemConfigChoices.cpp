/*
 * Turns raw packed words into rows of setting and choice text. SystemConfigChoices decodes the
 * control mode word first, because its meaning supplies the signal set from which Signal picks the
 * radio's label. A code without a radio still gives a row, with shown false and the word in hex,
 * whereas a word not given adds no row. The servo flags are read bit by bit and depend on neither
 * of the other words.
 */
#include "params/SystemConfigChoices.h"

#include "link/DriveRegisters.h"
#include "params/ParamsTexts.h"
#include "params/SystemConfigPacking.h"

#include <array>
#include <cstdio>

namespace {

// Keeps the low 16 bits, so a negative register value prints as its word: -2 gives "0xfffe".
std::string Hex(int word)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(word) & 0xFFFFu);
    return text;
}

const char* ModeText(ControlMode mode)
{
    switch (mode) {
    case ControlMode::Pos:
        return kModePosControl;
    case ControlMode::Vel:
        return kModeVelControl;
    case ControlMode::Torque:
        return kModeTorqueControl;
    }
    return "";
}

// The input radios' labels as the dialog sets them for a control mode.
const char* InputText(ControlMode mode, int input)
{
    switch (input) {
    case kInputRadio1:
        return mode == ControlMode::Pos ? kInputPulse : kInputAnalog;
    case kInputRadio2:
        return kInputDigital;
    default:
        return kInputRamp;
    }
}

// The signal radios' labels of a set, in radio order; the set's hidden radios are null.
std::array<const char*, 4> SignalTexts(SignalSet set)
{
    switch (set) {
    case SignalSet::Pulse:
        return {kSignalPulseDir, kSignalPulseCwDir, kSignalDipulseDir, kSignalDipulseCwDir};
    case SignalSet::Analog:
        return {kSignalAnalogCw, kSignalAnalogCcw, nullptr, nullptr};
    case SignalSet::Pwm:
        return {kSignalPwm50, kSignalPwmInversion, nullptr, nullptr};
    case SignalSet::None:
        break;
    }
    return {nullptr, nullptr, nullptr, nullptr};
}

std::string Checked(bool on)
{
    return on ? "checked" : "not checked";
}

// Three things can keep the label from being named: a code with no radio, no decoded mode, or a
// radio that the signal set hides. modeRead tells a control mode word that was read but has no
// known code from one that was not given, since mode is empty in both cases.
SystemConfigChoice Signal(int word, const std::optional<ControlModeCodeMeaning>& mode, bool modeRead)
{
    const std::optional<int> radio = UnpackSignalMode(word);
    if (!radio)
        return {kRegSignalMode, kSignalTitle, "none: code " + Hex(word) + " has no radio", false};
    const std::string place = "radio " + std::to_string(*radio + 1);
    if (!mode)
        return {
            kRegSignalMode, kSignalTitle,
            place + (modeRead ? " (no Control Mode shown to label it)" : " (its label depends on the Control Mode)"),
            false};
    // Radio index 2 with the Analog set finds null here and is reported as "radio 3, not shown for
    // this Control Mode and Input".
    const char* text = SignalTexts(mode->signalSet)[static_cast<size_t>(*radio)];
    if (!text)
        return {kRegSignalMode, kSignalTitle, place + ", not shown for this Control Mode and Input", false};
    return {kRegSignalMode, kSignalTitle, text};
}

}  // namespace

std::vector<SystemConfigChoice> SystemConfigChoices(std::optional<int> controlMode, std::optional<int> signalMode,
                                                    std::optional<int> servoFlags)
{
    std::vector<SystemConfigChoice> out;
    std::optional<ControlModeCodeMeaning> meaning;
    if (controlMode) {
        meaning = UnpackControlMode(*controlMode);
        if (meaning) {
            out.push_back({kRegControlMode, kControlModeTitle, ModeText(meaning->mode)});
            out.push_back({kRegControlMode, kInputTitle, InputText(meaning->mode, meaning->input)});
        } else {
            // One code stands for mode and input together, so when it is unknown both rows carry
            // the same text.
            const std::string none = "none: code " + Hex(*controlMode) + " has no radio";
            out.push_back({kRegControlMode, kControlModeTitle, none, false});
            out.push_back({kRegControlMode, kInputTitle, none, false});
        }
    }
    if (signalMode)
        out.push_back(Signal(*signalMode, meaning, controlMode.has_value()));
    if (servoFlags) {
        std::string servo = kServoControlLabel;
        if (!servo.empty() && servo.back() == ':')
            servo.pop_back();
        const int flags = *servoFlags;
        out.push_back(
            {kRegServoFlags, servo, (flags & kServoFlagExternalControl) ? kExternalControlText : kInternalControlText});
        out.push_back({kRegServoFlags, kPosFilterEnableText, Checked((flags & kServoFlagPosFilter) != 0)});
        out.push_back({kRegServoFlags, kVelFilterEnableText, Checked((flags & kServoFlagVelFilter) != 0)});
        const int known = kServoFlagExternalControl | kServoFlagPosFilter | kServoFlagVelFilter;
        // A negative word has its bits above 15 set by sign extension; 0xFFFF keeps those from
        // counting as other bits.
        if ((flags & 0xFFFF & ~known) != 0)
            out.push_back({kRegServoFlags, "other bits", Hex(flags & ~known) + ", no control shows them", false});
    }
    return out;
}
