#pragma once
// Control ids of the ParamConfig dialog (template 139, resources/ParamConfigDlg.ui).
#include "platform/core/ControlIds.h"

namespace ParamConfigIds {

inline constexpr int kExit = 1;
inline constexpr int kUpload = 1006;
inline constexpr int kDownload = 1007;
inline constexpr int kTab = 1083;

inline constexpr ControlIdName kAll[] = {
    {"kExit", kExit},
    {"kUpload", kUpload},
    {"kDownload", kDownload},
    {"kTab", kTab},
};

}  // namespace ParamConfigIds
