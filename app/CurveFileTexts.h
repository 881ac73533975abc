#pragma once
// The texts of the plot's own menu. They are this program's own; tests
// assert them, so change both together.

inline constexpr char kSaveCurvesItem[] = "Save curves as CSV...";
inline constexpr char kSavePlotItem[] = "Save plot as PNG...";
inline constexpr char kSaveCurvesCaption[] = "Save curves as CSV";
inline constexpr char kSavePlotCaption[] = "Save plot as PNG";
inline constexpr char kCurvesFilter[] = "CSV files (*.csv);;All files (*)";
inline constexpr char kPlotFilter[] = "PNG images (*.png);;All files (*)";
inline constexpr char kSuggestedCurvesName[] = "curves.csv";
inline constexpr char kSuggestedPlotName[] = "plot.png";
inline constexpr char kCannotWriteText[] = "Cannot write %1.";

// Recording a running monitor.
inline constexpr char kRecordCsvItem[] = "Record to CSV...";
inline constexpr char kRecordCsvCaption[] = "Record to CSV";
inline constexpr char kSuggestedRecordName[] = "monitor.csv";
inline constexpr char kRecordingToText[] = "Recording to %1 until Stop Monitor";
