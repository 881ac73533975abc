#pragma once
// A 32-bit monitor value carried in two signed registers: value = hi * 256 + lo,
// with lo in -128..127, so that each word fits a signed 16-bit register.
#include <cstdint>

constexpr int32_t kPairMax = 32767 * 256 + 127;
constexpr int32_t kPairMin = -32768 * 256 - 128;

struct RegisterPair {
    int16_t hi;
    int16_t lo;
};

// Values outside kPairMin..kPairMax are saturated.
RegisterPair SplitPair(int32_t value);
int32_t JoinPair(int16_t hi, int16_t lo);
