#pragma once
// The main window's gain registers and the box each shows in, as the tests
// expect them (the window's own table is the gain panel's).
#include "app/ServoMainDlgIds.h"
#include "link/DriveRegisters.h"

#include <array>

namespace guitest {

struct GainBox {
    int address;
    int controlId;
};

inline constexpr std::array<GainBox, 9> kGainBoxes = {{{kRegPp, MainIds::kPpEdit},
                                                       {kRegPd, MainIds::kPdEdit},
                                                       {kRegPf, MainIds::kPfEdit},
                                                       {kRegVp, MainIds::kVpEdit},
                                                       {kRegVi, MainIds::kViEdit},
                                                       {kRegVd, MainIds::kVdEdit},
                                                       {kRegVf, MainIds::kVfEdit},
                                                       {kRegCp, MainIds::kCdEdit},
                                                       {kRegCi, MainIds::kCiEdit}}};

}  // namespace guitest
