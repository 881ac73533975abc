#include "sim/PairEncoding.h"

#include <algorithm>

RegisterPair SplitPair(int32_t value)
{
    value = std::clamp(value, kPairMin, kPairMax);
    // lo = value mod 256 brought into -128..127; hi takes the rest exactly.
    int32_t lo = ((value % 256) + 256 + 128) % 256 - 128;
    int32_t hi = (value - lo) / 256;
    return {static_cast<int16_t>(hi), static_cast<int16_t>(lo)};
}

int32_t JoinPair(int16_t hi, int16_t lo)
{
    return static_cast<int32_t>(hi) * 256 + lo;
}
