/*
 * Maps cursor times to samples by binary search, so the time lists must be in ascending order.
 * SnapTime and SamplesBetween both rest on NearestIndex, and ReadBetween works out its figures
 * over the range SamplesBetween returns.
 */
#include "monitor/HistoryReadings.h"

#include <algorithm>
#include <cmath>

namespace history {

std::optional<size_t> NearestIndex(std::span<const int64_t> timesMs, double timeMs)
{
    if (timesMs.empty())
        return std::nullopt;
    const auto after = std::lower_bound(timesMs.begin(), timesMs.end(), timeMs,
                                        [](int64_t t, double v) { return static_cast<double>(t) < v; });
    if (after == timesMs.begin())
        return 0;
    if (after == timesMs.end())
        return timesMs.size() - 1;
    const auto before = after - 1;
    const double toBefore = timeMs - static_cast<double>(*before);
    const double toAfter = static_cast<double>(*after) - timeMs;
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
        // On equal distances the series listed first wins.
        if (!best || std::abs(t - timeMs) < std::abs(*best - timeMs))
            best = t;
    }
    return best.value_or(timeMs);
}

IndexRange SamplesBetween(std::span<const int64_t> timesMs, double aMs, double bMs)
{
    const auto a = NearestIndex(timesMs, std::min(aMs, bMs));
    const auto b = NearestIndex(timesMs, std::max(aMs, bMs));
    if (!a || !b)
        return {};
    // One past the later sample, as the range is half-open: times 0, 100, 200, 300 with cursors at
    // 120 and 260 give indices 1 and 3, so [1, 4).
    return {*a, *b + 1};
}

std::optional<RangeReading> ReadBetween(const CSampleHistory::Series& series, double aMs, double bMs)
{
    const IndexRange range = SamplesBetween(series.timeMs, aMs, bMs);
    if (range.Count() == 0)
        return std::nullopt;
    // The time indices are applied to the values, so both lists must run in parallel.
    const auto first = series.value.begin() + static_cast<std::ptrdiff_t>(range.first);
    const auto last = series.value.begin() + static_cast<std::ptrdiff_t>(range.last);
    RangeReading r;
    // With the cursors swapped, A is the later one and takes the last sample, which keeps the sign
    // of delta as B minus A.
    r.atA = aMs <= bMs ? *first : *(last - 1);
    r.atB = aMs <= bMs ? *(last - 1) : *first;
    // Widened before subtracting, since two 32-bit values can differ by more than 32 bits hold.
    r.delta = static_cast<int64_t>(r.atB) - r.atA;
    const auto [low, high] = std::minmax_element(first, last);
    r.min = *low;
    r.max = *high;
    double sum = 0;
    for (auto v = first; v != last; ++v)
        sum += *v;
    r.count = range.Count();
    r.average = sum / static_cast<double>(r.count);
    return r;
}

}  // namespace history
