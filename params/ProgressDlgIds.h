#pragma once
// Control ids of the progress window (template 133, resources/ProgressDlg.ui).
#include "platform/core/ControlIds.h"

namespace ProgressIds {

inline constexpr int kProgressBar = 1037;
inline constexpr int kStatusLine = 1038;
inline constexpr int kCaptionLine = 1046;

inline constexpr ControlIdName kAll[] = {
    {"kProgressBar", kProgressBar},
    {"kStatusLine", kStatusLine},
    {"kCaptionLine", kCaptionLine},
};

}  // namespace ProgressIds
