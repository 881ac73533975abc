#pragma once
// The System Config dialog's packed words as pure functions: radio and check
// states to the codes of registers 6, 7 and 8, and those codes back to states,
// plus which label sets the clicks choose. No window in here.
#include <array>
#include <optional>
#include <vector>

enum class ControlMode { Pos, Vel, Torque };
// The label sets of the signal radios (the input radios take the control mode's set).
enum class SignalSet { Pulse, Analog, Pwm, None };

// Indexes into the radio arrays.
inline constexpr int kInputRadio1 = 0, kInputRadio2 = 1, kInputRadio3 = 2;
inline constexpr int kSignalRadio1 = 0, kSignalRadio2 = 1, kSignalRadio3 = 2, kSignalRadio4 = 3;

struct SystemConfigState {
    std::array<bool, 3> mode{};    // "Pos Control", "Vel Control", "Torque Control"
    std::array<bool, 3> input{};   // input 1 to 3
    std::array<bool, 4> signal{};  // signal 1 to 4 (hidden ones count as well)
    bool externalControl = false;  // "External Control"; neither radio packs as "Internal Control"
    bool posFilter = false;        // "Pos Fillter Enable"
    bool velFilter = false;        // "Vel Filtter Enable"

    bool Mode(ControlMode m) const { return mode[static_cast<size_t>(m)]; }
};

// The control mode that packs: the first checked of Pos, Torque, Vel.
std::optional<ControlMode> PackedMode(const SystemConfigState& s);
// The input that packs: the first checked of input 1, 2, 3.
std::optional<int> PackedInput(const SystemConfigState& s);

// Register 6; nullopt for a combination without a code (no mode or input
// checked, or Torque with input 3).
std::optional<int> PackControlMode(const SystemConfigState& s);
// Register 7; nullopt exactly when PackControlMode has no code.
std::optional<int> PackSignalMode(const SystemConfigState& s);
// Register 8: bits 0 to 2, the rest 0.
int PackServoFlags(const SystemConfigState& s);

// Register 6 read back: the mode, input and signal set of one of the eight
// codes; nullopt for any other word.
struct ControlModeCodeMeaning {
    ControlMode mode;
    int input;
    SignalSet signalSet;
};
std::optional<ControlModeCodeMeaning> UnpackControlMode(int word);
// Register 7 read back: the signal radio its low byte selects; nullopt for a
// low byte outside the seven codes.
std::optional<int> UnpackSignalMode(int word);
// Register 8 read back: bit 0 chooses External or Internal; bits 1 and 2 only
// ever check their box (a clear bit leaves the box as it is).
void UnpackServoFlags(int word, SystemConfigState& s);

// The signal set after a click on a control mode radio ...
SignalSet SignalSetAfterModeClick(ControlMode clicked, bool input1Checked);
// ... and after a click on input radio `input`.
SignalSet SignalSetAfterInputClick(int input, bool posChecked);
// Torque has no input 3: a click on Torque while input 3 is checked moves the
// check to input 1, so that the dialog never shows a choice without a code.
void ApplyModeClick(ControlMode clicked, SystemConfigState& s);

// The three packed words, registers 6, 7 and 8.
enum class PackedWord { ControlMode, SignalMode, ServoFlags };

// What the dialog knows of a packed word besides what its controls show.
struct PackedWordOrigin {
    std::optional<int> drive;  // the word the drive sent
    bool chosen = false;       // the person clicked one of its controls
};

// What a DownLoad does with registers 6, 7 and 8. A word is written when the
// person chose it, or when the controls show exactly what the drive sent; a
// word of the drive the controls do not show is left as the drive has it; a
// word neither sent nor chosen refuses the whole DownLoad.
struct PackedWrites {
    std::optional<int> controlMode, signalMode, servoFlags;  // nullopt: not written
    std::vector<PackedWord> unset;                           // to name in the refusal
    bool noCode = false;                                     // the chosen control mode and input have no code
    bool Refused() const { return noCode || !unset.empty(); }
};
PackedWrites PlanPackedWrites(const SystemConfigState& s, const PackedWordOrigin& controlMode,
                              const PackedWordOrigin& signalMode, const PackedWordOrigin& servoFlags);
