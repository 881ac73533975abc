#pragma once
// The monitor's fixed texts (the signal names are in SignalCatalog.h). They
// are kept letter for letter as the drive's users know them: do not correct them.

inline constexpr char kTimeAxisTitle[] = "Time(ms)";
