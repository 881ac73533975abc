#pragma once
// Control ids of the About dialog (template 100, resources/AboutDlg.ui).
#include "platform/core/ControlIds.h"

namespace AboutIds {

inline constexpr int kOk = 1;

inline constexpr ControlIdName kAll[] = {
    {"kOk", kOk},
};

}  // namespace AboutIds
