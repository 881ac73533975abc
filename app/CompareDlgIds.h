#pragma once
// Control ids of the dialog that lists the registers in which a drive differs
// from a parameter file (resources/CompareDlg.ui).
#include "platform/core/ControlIds.h"

namespace CompareIds {

inline constexpr int kWrite = 1;  // writes the checked rows: the user's confirmation
inline constexpr int kClose = 2;
inline constexpr int kSummary = 2001;
inline constexpr int kTable = 2002;
inline constexpr int kCheckAll = 2003;
inline constexpr int kCheckNone = 2004;

// Columns of kTable; the check box is in the name column.
inline constexpr int kColumnName = 0;
inline constexpr int kColumnAddress = 1;
inline constexpr int kColumnFile = 2;
inline constexpr int kColumnDrive = 3;
inline constexpr int kColumnCount = 4;

inline constexpr ControlIdName kAll[] = {
    {"kWrite", kWrite}, {"kClose", kClose},       {"kSummary", kSummary},
    {"kTable", kTable}, {"kCheckAll", kCheckAll}, {"kCheckNone", kCheckNone},
};

}  // namespace CompareIds
