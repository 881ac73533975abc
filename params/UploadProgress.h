#pragma once
// The arithmetic of the uploads' progress window.
#include "link/DriveRegisters.h"

#include <string>

// Expected notices: one per register for the full upload; 10 for the gain
// upload's nine reads, so that its ninth answer shows 100.
inline constexpr int kFullUploadExpected = kRegisterCount;
inline constexpr int kGainUploadExpected = 10;

// answers / (expected - 1) x 100 in double precision, truncated toward zero.
int UploadPercent(int answers, int expected);
// "Upload Addr. 0x%02x" with the notice's address.
std::string UploadStatusText(int address);
