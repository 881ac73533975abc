/*
 * Supplies the analysis window's fixed wording as plain char arrays; where a text holds %1 to %3,
 * the window fills them through QString::arg, so the placeholders must match the values given in
 * that call.
 */
#pragma once
// The analysis view's texts. They are this program's own; tests assert
// some of them, so change both together.

inline constexpr char kAnalyzeItem[] = "Analyze...";
inline constexpr char kAnalysisTitle[] = "Analysis";
inline constexpr char kFitButton[] = "Fit";
inline constexpr char kCursorsIntoViewButton[] = "Cursors into view";
inline constexpr char kClearHistoryButton[] = "Clear history";
inline constexpr char kExportRangeButton[] = "Export range as CSV...";
inline constexpr char kSaveViewButton[] = "Save view as PNG...";
inline constexpr char kExportRangeCaption[] = "Export range as CSV";
inline constexpr char kSaveViewCaption[] = "Save view as PNG";
inline constexpr char kRangeFilter[] = "CSV files (*.csv);;All files (*)";
inline constexpr char kViewFilter[] = "PNG images (*.png);;All files (*)";
inline constexpr char kSuggestedRangeName[] = "range.csv";
inline constexpr char kSuggestedViewName[] = "analysis.png";
inline constexpr char kCannotWriteFile[] = "Cannot write %1.";
inline constexpr char kMouseHint[] =
    "Wheel: zoom time   Drag: pan   Shift+drag: zoom to rectangle   Drag a cursor line or click: move A or B";
// Filled in the order A, B, B minus A: with A at 400 and B at 250 the last reads -150. The escape
// takes exactly four hex digits, so the t after it is a letter of its own.
inline constexpr char kCursorTimes[] = "A %1 ms   B %2 ms   \u0394t %3 ms";
inline constexpr char kStepPairLabel[] = "Step of:";
// Stands as the sole, disabled entry of the pair list.
inline constexpr char kNoPair[] = "no command with its actual recorded";
inline constexpr char kNoStep[] = "no step between the cursors";
inline constexpr char kResponseAgainst[] = "the response went the other way";
inline constexpr char kResponseStill[] = "the response did not move";
inline constexpr char kNotSettled[] = "not settled";
inline constexpr char kNotReached[] = "90 % not reached";
