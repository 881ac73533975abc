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

// The samples of one channel that belong to the range between cursors A and B
// (either order): from its sample nearest the earlier cursor to its sample
// nearest the later one, both included. The cursors snap to the sample of one
// channel and the others are read a few milliseconds apart within the same
// tick, so each channel's range starts and ends at the cursors' ticks. Indices
// [first, last); empty only for an empty series. The table's readings, the
// step figures and the exported CSV all take their samples from here.
struct IndexRange {
    size_t first = 0;
    size_t last = 0;
    size_t Count() const { return last - first; }
};
IndexRange SamplesBetween(std::span<const int64_t> timesMs, double aMs, double bMs);

struct RangeReading {
    int32_t atA = 0;
    int32_t atB = 0;
    int64_t delta = 0;  // atB - atA
    int32_t min = 0;
    int32_t max = 0;
    double average = 0;
    size_t count = 0;
};

// One channel over SamplesBetween(A, B): the first and last of those samples
// are its values at the cursors. None for a series without samples.
std::optional<RangeReading> ReadBetween(const CSampleHistory::Series& series, double aMs, double bMs);

}  // namespace history
