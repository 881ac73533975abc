#pragma once
// The simulated drive's register space: the values it starts with and which
// addresses its motor model computes. The addresses are the drive's own
// (link/DriveRegisters.h), the values it starts with the register table's
// (link/RegisterTable.cpp).
#include "link/DriveRegisters.h"

#include <array>
#include <cstdint>

using RegisterWords = std::array<int16_t, kRegisterCount>;

// The first and last register the motor model computes when read.
inline constexpr int kSimFirstMonitor = kRegPosCmdFirst;
inline constexpr int kSimLastMonitor = kRegTestData2;
// The link check register answers this whatever was written to it.
inline constexpr int16_t kSimLinkCheckValue = 0x0001;

bool IsSimMonitorRegister(int address);

// Each register's default from the register table; 0 where the table has none.
RegisterWords DefaultRegisters();
