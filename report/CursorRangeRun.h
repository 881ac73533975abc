#pragma once
// The range between the analysis view's cursors as a recorded run, so that
// a report measures its steps as it measures those of a recording: each shown
// signal's samples from its sample nearest the earlier cursor to its sample
// nearest the later one, both included (history::SamplesBetween, the samples
// the view's readings and its exported CSV are made of). Qt-free; it names
// the run only by declaration, so that Qt's code can include it.
#include "monitor/SampleHistory.h"
#include "report/CommissioningReport.h"

#include <optional>
#include <span>
#include <string>

struct RecordedRun;

// What one channel of the view shows.
struct ShownSeries {
    int signal = 0;  // 0: the channel shows nothing
    const CSampleHistory::Series* series = nullptr;
};

// The shown signals between A and B (either order), in channel order, each
// signal once; a signal without samples in the range is left out. Its rows
// are those of the range's CSV: the most samples of a signal.
RecordedRun RunBetweenCursors(std::span<const ShownSeries> shown, double aMs, double bMs);

// Where the report's steps came from: "analysis view, 9000 to 20000 ms".
std::string CursorRangeName(double aMs, double bMs);

// The steps between A and B; none when the cursors stand at one time (no
// range), or no command is shown beside its actual signal with samples of
// both in the range.
std::optional<ReportSteps> StepsBetweenCursors(std::span<const ShownSeries> shown, double aMs, double bMs);
