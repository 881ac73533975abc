#pragma once
// Control ids of the progress window (template 133, resources/ProgressDlg.ui).
#include "platform/core/ControlIds.h"

namespace ProgressIds {

inline constexpr int kProgressBar = 1037;
inline constexpr int kStatusLine = 1038;
inline constexpr int kCaptionLine = 1046;
// Made by the window itself (not in the template), shown only for a run that can stop early.
inline constexpr int kCancel = 2;

inline constexpr ControlIdName kAll[] = {
    {"kProgressBar", kProgressBar},
    {"kStatusLine", kStatusLine},
    {"kCaptionLine", kCaptionLine},
};

}  // namespace ProgressIds
