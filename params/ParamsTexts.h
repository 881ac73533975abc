#pragma once
// The texts of the parameter screens and the progress window. They are kept
// letter for letter as the drive's users know them, misspellings included:
// do not correct them.

// The progress window's caption line as its template has it.
inline constexpr char kProgressDefaultCaption[] = "Being processed, please wait...";

// Our own: the progress window's button of an upload that can be stopped.
inline constexpr char kProgressCancelText[] = "Cancel";

// Uploads.
inline constexpr char kUploadCaption[] = "Now upload, please wait...";
inline constexpr char kUploadStatusFormat[] = "Upload Addr. 0x%02x";

// Run Status: the whole run status word, for drives whose bits differ from ours;
// lower-case hexadecimal digits, as the upload's "Upload Addr. 0x%02x" shows them.
inline constexpr char kRunStatusWordFormat[] = "Status word 0x%04x";

// Parameter Config: the tabs, in index order.
inline constexpr const char* kParamTabTexts[4] = {"Pos Loop", "Vel Loop", "Current Loop", "Threshold setting"};

// System Config: the labels of the input and signal radios.
inline constexpr char kInputPulse[] = "Pluse";
inline constexpr char kInputAnalog[] = "Analog";
inline constexpr char kInputDigital[] = "Digital";
inline constexpr char kInputRamp[] = "Ramp enable";
inline constexpr char kSignalPulseDir[] = "Pluse+Dir";
inline constexpr char kSignalPulseCwDir[] = "Pluse+CW Dir";
inline constexpr char kSignalDipulseDir[] = "Dipulse+Dir";
inline constexpr char kSignalDipulseShort[] = "Dipulse";  // shown at opening until a relabel
inline constexpr char kSignalDipulseCwDir[] = "dipulse+CW Dir";
inline constexpr char kSignalAnalogCw[] = "Analog+CW";
inline constexpr char kSignalAnalogCcw[] = "Analog+CCW";
inline constexpr char kSignalPwm50[] = "PWM %50";
inline constexpr char kSignalPwmInversion[] = "PWM inversion";
inline constexpr char kMotorDcMotor[] = "DC Motor";

// Our own texts (not the drive's): refusals that keep unmeant values off the drive.
// Followed by one line per bad box: its label and its text in quotes.
inline constexpr char kBadBoxesFormat[] =
    "Nothing was written to the drive. Each box must hold a whole number from %d to %d; these do not:";
// Closes that message when one of the boxes is empty.
inline constexpr char kEmptyBoxesHint[] =
    "An empty box has no value from the drive yet: press UpLoad first, or type a value.";
// Followed by one line per packed word the drive never sent and the person never chose.
inline constexpr char kUnsetSettingsHead[] =
    "These settings have no value from the drive and none was chosen here: press UpLoad first, or choose them:";
inline constexpr char kNothingWrittenPrefix[] = "Nothing was written to the drive. ";
inline constexpr char kUnsetControlMode[] = "Control Mode and Input";
inline constexpr char kUnsetSignalMode[] = "Singal";
inline constexpr char kUnsetServoFlags[] = "Servo Control, Pos Fillter Enable, Vel Filtter Enable";
inline constexpr char kNoControlModeCodeText[] =
    "Nothing was written to the drive: this Control Mode and Input have no code. Choose an input for the "
    "control mode (Torque Control takes Analog or Digital).";

// System Config: the group titles and the other controls' labels, as the dialog shows them.
inline constexpr char kControlModeTitle[] = "Control Mode";
inline constexpr char kInputTitle[] = "Input";
inline constexpr char kSignalTitle[] = "Singal";
inline constexpr char kServoControlLabel[] = "Servo Control:";
inline constexpr char kModePosControl[] = "Pos Control";
inline constexpr char kModeVelControl[] = "Vel Control";
inline constexpr char kModeTorqueControl[] = "Torque Control";
inline constexpr char kExternalControlText[] = "External Control";
inline constexpr char kInternalControlText[] = "Internal Control";
inline constexpr char kPosFilterEnableText[] = "Pos Fillter Enable";
inline constexpr char kVelFilterEnableText[] = "Vel Filtter Enable";
