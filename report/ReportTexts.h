#pragma once
// The titles a report gives its sections: the screens' own where a section
// is a screen's ("Gain" is the main window's box of the gain panel).
inline constexpr char kReportTitle[] = "Commissioning report";
inline constexpr char kGainTitle[] = "Gain";
inline constexpr char kParamConfigTitle[] = "Parameter Config";
inline constexpr char kSystemConfigTitle[] = "System Config";
inline constexpr char kRunStatusTitle[] = "Run Status";
// A value the drive did not give.
inline constexpr char kNotRead[] = "not read";

// The step figures' names, as the analysis view's table names its rows.
inline constexpr const char* kStepFigureNames[5] = {"Step", "Overshoot", "Rise time 10-90 %", "Settling time 2 %",
                                                    "Error RMS"};
// A pair whose command made no step in the whole recorded run.
inline constexpr char kNoStepInRun[] = "no step in the recorded run";
