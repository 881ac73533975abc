#pragma once
// What the analysis view reads off the history at two cursors: the sample a
// cursor snaps to, each channel's value at each cursor, and the channel's
// change, minimum, maximum and average between them. Qt-free.
#include "monitor/SampleHistory.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace history {

// The index of the sample nearest to `timeMs` in a time-ordered list (the
// earlier one on a tie); none for an empty list.
std::optional<size_t> NearestIndex(std::span<const int64_t> timesMs, double timeMs);

// The time of the sample nearest to `timeMs` among all the series given;
// `timeMs` itself when they are all empty.
double SnapTime(std::span<const CSampleHistory::Series* const> series, double timeMs);

struct RangeReading {
    int32_t atA = 0;
    int32_t atB = 0;
    int64_t delta = 0;  // atB - atA
    int32_t min = 0;
    int32_t max = 0;
    double average = 0;
    size_t count = 0;  // from the sample at the earlier cursor to the one at the later, both included
};

// One channel between cursors A and B (either order; the samples between the
// earlier and the later cursor count). None for a series without samples.
std::optional<RangeReading> ReadBetween(const CSampleHistory::Series& series, double aMs, double bMs);

// The indices [first, last) of the samples with a time from `fromMs` to `toMs`, both included.
struct IndexRange {
    size_t first = 0;
    size_t last = 0;
};
IndexRange SamplesBetween(std::span<const int64_t> timesMs, double fromMs, double toMs);

}  // namespace history
