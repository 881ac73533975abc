#pragma once
// The texts of the parameter-file commands of the main window's menu and of
// the compare dialog. They are this program's own (no drive user knows them
// from elsewhere); tests assert them, so change both together.

// Menu items, above the About item.
inline constexpr char kSaveParametersItem[] = "Save parameters...";
inline constexpr char kCompareWithFileItem[] = "Compare with file...";
inline constexpr char kLoadParametersItem[] = "Load parameters...";

// File dialogs.
inline constexpr char kSaveParametersCaption[] = "Save parameters";
inline constexpr char kCompareCaption[] = "Compare with file";
inline constexpr char kLoadParametersCaption[] = "Load parameters";
inline constexpr char kParameterFileFilter[] = "Parameter files (*.json);;All files (*)";
inline constexpr char kSuggestedFileName[] = "drive-parameters.json";

// Progress window caption lines.
inline constexpr char kReadingCaption[] = "Reading parameters, please wait...";
inline constexpr char kWritingCaption[] = "Writing parameters, please wait...";

// Results and refusals (%1, %2 ... are filled in).
inline constexpr char kNoLinkText[] = "The drive is not connected.";
inline constexpr char kBusyText[] = "Another transfer is running; try again when it has ended.";
inline constexpr char kReadFailedText[] = "The drive did not answer every read; nothing was saved or written.";
inline constexpr char kSavedText[] = "Saved %1 to %2.";  // %1: "1 register", "30 registers"
inline constexpr char kBadFileText[] = "%1 cannot be used; nothing was written to the drive:";
inline constexpr char kNoDifferenceText[] = "The drive holds every register of %1 (%2 compared).";
// %1 of %2: "1 of 1 register differs", "3 of 30 registers differ".
inline constexpr char kSummaryText[] = "%1 between the drive and %2. Check the ones to write to the drive.";
inline constexpr char kWriteFailedText[] = "The link was lost while writing; check the drive before going on.";
inline constexpr char kAllHeldText[] = "Wrote %1; the drive holds every one.";
inline constexpr char kNotHeldText[] = "Wrote %1; the drive does not hold %2 of them:";

// Compare dialog.
inline constexpr char kCompareTitle[] = "Compare with file";
inline constexpr char kColumnNameTitle[] = "Name";
inline constexpr char kColumnAddressTitle[] = "Address";
inline constexpr char kColumnFileTitle[] = "File";
inline constexpr char kColumnDriveTitle[] = "Drive";
