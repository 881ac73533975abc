/*
 * Reads time-ordered samples by binary search. NearestIndex is the base: SnapTime asks it for a
 * candidate in each series, and ReadBetween uses it to place both cursors on samples.
 * SamplesBetween instead takes only times inside the bounds, so its range can be empty. Times must
 * ascend, and a series needs one value per time.
 */
#include "monitor/HistoryReadings.h"

#include <algorithm>
#include <cmath>

namespace history {

std::optional<size_t> NearestIndex(std::span<const int64_t> timesMs, double timeMs)
{
    if (timesMs.empty())
        return std::nullopt;
    // Finds the first sample not before timeMs; the nearest is this one or the one before it.
    const auto after = std::lower_bound(timesMs.begin(), timesMs.end(), timeMs,
                                        [](int64_t t, double v) { return static_cast<double>(t) < v; });
    if (after == timesMs.begin())
        return 0;
    if (after == timesMs.end())
        return timesMs.size() - 1;
    const auto before = after - 1;
    const double toBefore = timeMs - static_cast<double>(*before);
    const double toAfter = static_cast<double>(*after) - timeMs;
    // The strict comparison gives a tie to the earlier sample: with 100 and 200, a time of 150
    // picks 100.
    return static_cast<size_t>((toAfter < toBefore ? after : before) - timesMs.begin());
}

double SnapTime(std::span<const CSampleHistory::Series* const> series, double timeMs)
{
    std::optional<double> best;
    for (const CSampleHistory::Series* s : series) {
        if (!s)
            continue;
        const auto i = NearestIndex(s->timeMs, timeMs);
        if (!i)
            continue;
        const auto t = static_cast<double>(s->timeMs[*i]);
        // At equal distance the series listed first wins.
        if (!best || std::abs(t - timeMs) < std::abs(*best - timeMs))
            best = t;
    }
    return best.value_or(timeMs);
}

IndexRange SamplesBetween(std::span<const int64_t> timesMs, double fromMs, double toMs)
{
    const auto first = std::lower_bound(timesMs.begin(), timesMs.end(), fromMs,
                                        [](int64_t t, double v) { return static_cast<double>(t) < v; });
    // Searching from first keeps last from falling below it. Times 100, 200, 300 read from 100 to
    // 200 give [0, 2).
    const auto last = std::upper_bound(first, timesMs.end(), toMs,
                                       [](double v, int64_t t) { return v < static_cast<double>(t); });
    return {static_cast<size_t>(first - timesMs.begin()), static_cast<size_t>(last - timesMs.begin())};
}

std::optional<RangeReading> ReadBetween(const CSampleHistory::Series& series, double aMs, double bMs)
{
    const auto a = NearestIndex(series.timeMs, aMs);
    const auto b = NearestIndex(series.timeMs, bMs);
    if (!a || !b)
        return std::nullopt;
    RangeReading r;
    r.atA = series.value[*a];
    r.atB = series.value[*b];
    // Widened before subtracting, since the difference of two 32-bit values may not fit in 32
    // bits.
    r.delta = static_cast<int64_t>(r.atB) - r.atA;
    // Between the samples the cursors stand on, so that a channel sampled a few
    // milliseconds off the snapped time still counts its own samples there.
    const size_t first = std::min(*a, *b);
    // One past the later sample, so two cursors on the same sample still give a count of 1 and the
    // average never divides by zero.
    const size_t last = std::max(*a, *b) + 1;
    r.min = *std::min_element(series.value.begin() + static_cast<std::ptrdiff_t>(first),
                              series.value.begin() + static_cast<std::ptrdiff_t>(last));
    r.max = *std::max_element(series.value.begin() + static_cast<std::ptrdiff_t>(first),
                              series.value.begin() + static_cast<std::ptrdiff_t>(last));
    double sum = 0;
    for (size_t i = first; i < last; ++i)
        sum += series.value[i];
    r.count = last - first;
    r.average = sum / static_cast<double>(r.count);
    return r;
}

}  // namespace history
