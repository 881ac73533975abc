#include "sim/PairEncoding.h"

#include <algorithm>

RegisterPair SplitPair(int32_t value)
{
    value = std::clamp(value, kPairMin, kPairMax);
    // lo = value mod the factor brought into -factor/2..factor/2-1; hi takes the rest exactly.
    constexpr int32_t half = kPairFactor / 2;
    const int32_t lo = ((value % kPairFactor) + kPairFactor + half) % kPairFactor - half;
    const int32_t hi = (value - lo) / kPairFactor;
    return {static_cast<int16_t>(hi), static_cast<int16_t>(lo)};
}
