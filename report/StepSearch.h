#pragma once
// The steps of a recorded run, each measured as the analysis view measures
// the range between its cursors: where the command holds one value and then
// another, the window from the middle of the first hold to the end of the
// second is one step. Qt-free.
#include "report/CommissioningReport.h"
#include "report/RecordedRun.h"

#include <span>
#include <string>
#include <vector>

// A command holds its value for at least this many samples in a row to count as a hold.
inline constexpr size_t kMinHoldSamples = 3;
// The steps a report lists of each pair; the others are counted.
inline constexpr size_t kMaxListedSteps = 12;

struct StepWindow {
    double fromMs;
    double toMs;
};

// The windows of the command's steps, in time order.
std::vector<StepWindow> FindStepWindows(std::span<const TimedValue> command);

// Every command and actual pair of `run` (kStepPairs) with samples of both,
// its steps measured; a pair without a step is measured over the whole run.
ReportSteps MeasureSteps(const RecordedRun& run, const std::string& file);
