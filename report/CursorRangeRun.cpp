/*
 * Copies what the view shows between two cursors into a RecordedRun and passes it to MeasureSteps,
 * so the view needs no step search of its own. The cursors may come in either order.
 */
#include "report/CursorRangeRun.h"

#include "monitor/HistoryReadings.h"
#include "monitor/SignalCatalog.h"
#include "report/RecordedRun.h"
#include "report/StepSearch.h"

#include <algorithm>
#include <cmath>
#include <utility>

RecordedRun RunBetweenCursors(std::span<const ShownSeries> shown, double aMs, double bMs)
{
    RecordedRun run;
    for (const ShownSeries& s : shown) {
        // Checked before the cast, so only numbers of catalogued signals become a MonitorSignal.
        if (s.signal <= 0 || s.signal >= kSignalCount || !s.series)
            continue;
        const auto signal = static_cast<MonitorSignal>(s.signal);
        // The first channel with samples in the range supplies the signal; an earlier one without
        // any does not block a later one.
        if (run.Find(signal))
            continue;
        const history::IndexRange range = history::SamplesBetween(s.series->timeMs, aMs, bMs);
        if (range.Count() == 0)
            continue;
        RecordedSignal out{signal, {}};
        out.samples.reserve(range.Count());
        for (size_t i = range.first; i < range.last; ++i)
            out.samples.push_back({static_cast<double>(s.series->timeMs[i]), static_cast<double>(s.series->value[i])});
        run.rows = std::max(run.rows, range.Count());
        run.signals.push_back(std::move(out));
    }
    return run;
}

std::string CursorRangeName(double aMs, double bMs)
{
    // Ordered and rounded to whole milliseconds: 20000.2 and 8999.6 give "9000 to 20000".
    return "analysis view, " + std::to_string(std::llround(std::min(aMs, bMs))) + " to " +
           std::to_string(std::llround(std::max(aMs, bMs))) + " ms";
}

std::optional<ReportSteps> StepsBetweenCursors(std::span<const ShownSeries> shown, double aMs, double bMs)
{
    if (aMs == bMs)
        return std::nullopt;
    ReportSteps steps = MeasureSteps(RunBetweenCursors(shown, aMs, bMs), CursorRangeName(aMs, bMs));
    if (steps.pairs.empty())
        return std::nullopt;
    return steps;
}
