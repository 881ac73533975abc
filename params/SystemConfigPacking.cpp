/*
 * Translates between the state of the radios and check boxes and the three packed register words,
 * without touching a control or the link. One table links mode and input to a code and serves both
 * directions. PlanPackedWrites builds on the pack functions and decides for each word whether it
 * is written, left as the drive has it, or reported as missing.
 */
#include "params/SystemConfigPacking.h"

#include "link/DriveRegisters.h"

namespace {

struct CodeRow {
    ControlMode mode;
    int input;
    int code;
    SignalSet signalSet;
};

// Each pair of mode and input stands here once, so the first match is the only one. Torque with
// the third input has no row, and PackControlMode therefore gives no code for it.
constexpr CodeRow kCodes[] = {
    {ControlMode::Pos, kInputRadio1, ControlModeCode::kPosPulse, SignalSet::Pulse},
    {ControlMode::Pos, kInputRadio2, ControlModeCode::kPosDigital, SignalSet::None},
    {ControlMode::Pos, kInputRadio3, ControlModeCode::kPosRamp, SignalSet::None},
    {ControlMode::Vel, kInputRadio1, ControlModeCode::kVelAnalog, SignalSet::Analog},
    {ControlMode::Vel, kInputRadio2, ControlModeCode::kVelDigital, SignalSet::Pwm},
    {ControlMode::Vel, kInputRadio3, ControlModeCode::kVelRamp, SignalSet::None},
    {ControlMode::Torque, kInputRadio1, ControlModeCode::kTorqueAnalog, SignalSet::Analog},
    {ControlMode::Torque, kInputRadio2, ControlModeCode::kTorqueDigital, SignalSet::Pwm},
};

// Signal mode word codes.
constexpr int kSigPulseDir = 0, kSigDipulseDir = 1, kSigPulseCwDir = 2, kSigDipulseCwDir = 3;
// None of these repeats a pulse code from 0 to 3, so UnpackSignalMode can find the radio without
// knowing the control mode.
constexpr int kSigAnalogCcw = 4, kSigPwm50 = 8, kSigPwmInversion = 16;

}  // namespace

std::optional<ControlMode> PackedMode(const SystemConfigState& s)
{
    // Should more than one flag be set, the first in this order wins.
    for (ControlMode m : {ControlMode::Pos, ControlMode::Torque, ControlMode::Vel})
        if (s.Mode(m))
            return m;
    return std::nullopt;
}

std::optional<int> PackedInput(const SystemConfigState& s)
{
    for (int i = kInputRadio1; i <= kInputRadio3; ++i)
        if (s.input[static_cast<size_t>(i)])
            return i;
    return std::nullopt;
}

std::optional<int> PackControlMode(const SystemConfigState& s)
{
    const auto mode = PackedMode(s);
    const auto input = PackedInput(s);
    if (!mode || !input)
        return std::nullopt;
    for (const CodeRow& row : kCodes)
        if (row.mode == *mode && row.input == *input)
            return row.code;
    return std::nullopt;
}

std::optional<int> PackSignalMode(const SystemConfigState& s)
{
    // Ensures that both mode and input exist, so the two dereferences below are valid.
    if (!PackControlMode(s))
        return std::nullopt;
    const ControlMode mode = *PackedMode(s);
    const int input = *PackedInput(s);
    const auto& sig = s.signal;
    if (mode == ControlMode::Pos) {
        if (input != kInputRadio1)
            return 0;
        if (sig[kSignalRadio1])
            return kSigPulseDir;
        if (sig[kSignalRadio2])
            return kSigPulseCwDir;
        if (sig[kSignalRadio3])
            return kSigDipulseDir;
        if (sig[kSignalRadio4])
            return kSigDipulseCwDir;
        return 0;
    }
    // Analog input: radio 2 gives 4, anything else 0, which unpacks to radio 1 again.
    if (input == kInputRadio1)
        return sig[kSignalRadio2] ? kSigAnalogCcw : 0;
    if (sig[kSignalRadio1])
        return kSigPwm50;
    if (mode == ControlMode::Torque)  // input 2: anything but "PWM %50"
        return kSigPwmInversion;
    return sig[kSignalRadio2] ? kSigPwmInversion : 0;
}

int PackServoFlags(const SystemConfigState& s)
{
    int word = 0;
    if (s.externalControl)
        word |= kServoFlagExternalControl;
    if (s.posFilter)
        word |= kServoFlagPosFilter;
    if (s.velFilter)
        word |= kServoFlagVelFilter;
    return word;
}

std::optional<ControlModeCodeMeaning> UnpackControlMode(int word)
{
    // Compares the whole word, so one extra bit makes the code unknown.
    for (const CodeRow& row : kCodes)
        if (row.code == word)
            return ControlModeCodeMeaning{row.mode, row.input, row.signalSet};
    return std::nullopt;
}

std::optional<int> UnpackSignalMode(int word)
{
    // Only the low byte selects the radio: 0x0104 is read as 4 and gives radio 2.
    switch (word & 0xFF) {
    case kSigPulseDir:
        return kSignalRadio1;
    case kSigDipulseDir:
        return kSignalRadio3;
    case kSigPulseCwDir:
        return kSignalRadio2;
    case kSigDipulseCwDir:
        return kSignalRadio4;
    case kSigAnalogCcw:
        return kSignalRadio2;
    case kSigPwm50:
        return kSignalRadio1;
    case kSigPwmInversion:
        return kSignalRadio2;
    default:
        return std::nullopt;
    }
}

void UnpackServoFlags(int word, SystemConfigState& s)
{
    // Follows the bit both ways, unlike the filters below, which are only ever switched on.
    s.externalControl = (word & kServoFlagExternalControl) != 0;
    if (word & kServoFlagPosFilter)
        s.posFilter = true;
    if (word & kServoFlagVelFilter)
        s.velFilter = true;
}

SignalSet SignalSetAfterModeClick(ControlMode clicked, bool input1Checked)
{
    if (clicked == ControlMode::Pos)
        return input1Checked ? SignalSet::Pulse : SignalSet::None;
    return input1Checked ? SignalSet::Analog : SignalSet::Pwm;
}

SignalSet SignalSetAfterInputClick(int input, bool posChecked)
{
    if (input == kInputRadio1)
        return posChecked ? SignalSet::Pulse : SignalSet::Analog;
    if (input == kInputRadio2)
        return posChecked ? SignalSet::None : SignalSet::Pwm;
    return SignalSet::None;
}

void ApplyModeClick(ControlMode clicked, SystemConfigState& s)
{
    s.mode = {};
    s.mode[static_cast<size_t>(clicked)] = true;
    // The third input cannot stay checked in Torque mode; the first takes its place. The other
    // inputs are kept.
    if (clicked == ControlMode::Torque && s.input[kInputRadio3]) {
        s.input = {};
        s.input[kInputRadio1] = true;
    }
}

namespace {

bool SameWord(int packed, int drive)
{
    // Register values are signed, packed words are not. The mask brings both to the same range:
    // -32768 compares as 32768.
    return packed == (drive & 0xFFFF);
}

}  // namespace

// A word ends up with a value to write, in the unset list, or in neither, which means that the
// drive's own word is left alone. A chosen mode or signal without a code sets noCode instead.
PackedWrites PlanPackedWrites(const SystemConfigState& s, const PackedWordOrigin& controlMode,
                              const PackedWordOrigin& signalMode, const PackedWordOrigin& servoFlags)
{
    PackedWrites plan;
    const auto control = PackControlMode(s);
    const auto signal = PackSignalMode(s);

    if (controlMode.chosen) {
        plan.controlMode = control;
        plan.noCode = !control;
    } else if (controlMode.drive) {
        // Without a click the word is written only if the controls pack to exactly what the drive
        // sent.
        if (control && SameWord(*control, *controlMode.drive))
            plan.controlMode = control;
    } else {
        plan.unset.push_back(PackedWord::ControlMode);
    }

    // Pos Control with "Digital" or "Ramp enable" and Vel Control with "Ramp
    // enable" show no signal radios: the mode chosen decides the word.
    const auto meaning = control ? UnpackControlMode(*control) : std::nullopt;
    const bool nothingToChoose = meaning && meaning->signalSet == SignalSet::None;
    if (signalMode.chosen) {
        plan.signalMode = signal;
        plan.noCode = plan.noCode || !signal;
    } else if (signalMode.drive) {
        // A word the tables know selected a radio, which the person sees and
        // keeps in the new mode; a word they do not know stays the drive's.
        const bool shown = signal && SameWord(*signal, *signalMode.drive);
        // Example: the drive sent 4, which checked radio 2, and the person then chose Pos with
        // input 1. The radio stays checked and the word becomes 2.
        if (shown || (controlMode.chosen && UnpackSignalMode(*signalMode.drive)))
            plan.signalMode = signal;
    } else if (controlMode.chosen && plan.controlMode && nothingToChoose) {
        // The drive sent no signal word, but the chosen mode offers no signal radios, so there is
        // nothing to ask the person for.
        plan.signalMode = signal;
    } else {
        plan.unset.push_back(PackedWord::SignalMode);
    }

    if (plan.noCode)
        std::erase(plan.unset, PackedWord::SignalMode);  // the mode's refusal says it

    const int servo = PackServoFlags(s);
    // A word from the drive that differs from the controls, with no click, meets neither condition
    // and is left alone.
    if (servoFlags.chosen || (servoFlags.drive && SameWord(servo, *servoFlags.drive)))
        plan.servoFlags = servo;
    else if (!servoFlags.drive)
        plan.unset.push_back(PackedWord::ServoFlags);
    return plan;
}
