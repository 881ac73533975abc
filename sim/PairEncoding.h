#pragma once
// The simulated drive's side of a monitor pair: a 32-bit value split into two
// signed registers so that JoinPair (link/DriveRegisters.h) gives it back,
// with the second word in -128..127 so that each word fits a signed register.
#include "link/DriveRegisters.h"

#include <cstdint>

constexpr int32_t kPairMax = 32767 * kPairFactor + (kPairFactor / 2 - 1);
constexpr int32_t kPairMin = -32768 * kPairFactor - kPairFactor / 2;

struct RegisterPair {
    int16_t hi;
    int16_t lo;
};

// Values outside kPairMin..kPairMax are saturated.
RegisterPair SplitPair(int32_t value);
