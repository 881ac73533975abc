/*
 * Finds the steps in a recorded command and measures each against the actual signal of its pair.
 * MeasureSteps takes the pairs in turn, FindStepWindows reduces the command to holds and
 * neighbouring holds to time windows, and Measure copies the samples of both signals inside a
 * window and has the figures computed from them.
 */
#include "report/StepSearch.h"

#include "monitor/SignalCatalog.h"
#include "monitor/StepPairs.h"

#include <algorithm>

namespace {

struct Hold {
    size_t first;  // index of its first sample
    size_t count;
};

// Splits the samples into runs of exactly equal values and keeps the long ones. The values 0 0 0 5
// 9 9 9 give {0, 3} and {4, 3}; the single 5 is passed over.
std::vector<Hold> Holds(std::span<const TimedValue> command)
{
    std::vector<Hold> holds;
    for (size_t i = 0; i < command.size();) {
        size_t j = i + 1;
        while (j < command.size() && command[j].value == command[i].value)
            ++j;
        if (j - i >= kMinHoldSamples)
            holds.push_back({i, j - i});
        i = j;
    }
    return holds;
}

std::vector<TimedValue> Within(std::span<const TimedValue> samples, double fromMs, double toMs)
{
    std::vector<TimedValue> out;
    for (const TimedValue& s : samples)
        if (s.timeMs >= fromMs && s.timeMs <= toMs)
            out.push_back(s);
    return out;
}

ReportStep Measure(std::span<const TimedValue> command, std::span<const TimedValue> actual, double fromMs, double toMs)
{
    ReportStep step;
    step.fromMs = fromMs;
    step.toMs = toMs;
    step.command = Within(command, fromMs, toMs);
    step.actual = Within(actual, fromMs, toMs);
    step.figures = ComputeStepFigures(step.command, step.actual);
    return step;
}

}  // namespace

std::vector<StepWindow> FindStepWindows(std::span<const TimedValue> command)
{
    const std::vector<Hold> holds = Holds(command);
    std::vector<StepWindow> out;
    // Written as h + 1 < size because size - 1 would wrap around when there are no holds.
    for (size_t h = 0; h + 1 < holds.size(); ++h) {
        const Hold& before = holds[h];
        const Hold& after = holds[h + 1];
        if (command[before.first].value == command[after.first].value)
            continue;  // out and back between two holds: no step
        // For the holds {0, 3} and {4, 3} the window runs from sample 1 to sample 6.
        out.push_back({command[before.first + before.count / 2].timeMs, command[after.first + after.count - 1].timeMs});
    }
    return out;
}

ReportSteps MeasureSteps(const RecordedRun& run, const std::string& file)
{
    ReportSteps out;
    out.file = file;
    out.rows = run.rows;
    for (const StepPair& p : kStepPairs) {
        const RecordedSignal* command = run.Find(p.command);
        const RecordedSignal* actual = run.Find(p.actual);
        if (!command || !actual || command->samples.empty() || actual->samples.empty())
            continue;
        ReportStepPair pair;
        pair.command = SignalAt(static_cast<int>(p.command)).name;
        pair.actual = SignalAt(static_cast<int>(p.actual)).name;
        for (const StepWindow& w : FindStepWindows(command->samples)) {
            ReportStep step = Measure(command->samples, actual->samples, w.fromMs, w.toMs);
            if (!step.figures.hasStep)
                continue;  // a command beyond its ends between the holds (a pulse)
            if (pair.steps.size() < kMaxListedSteps)
                pair.steps.push_back(std::move(step));
            else
                ++pair.stepsLeftOut;
        }
        // Steps are left out only once the list is full, so an empty list means that no window
        // gave a step.
        if (pair.steps.empty()) {
            // The two signals may start and end at different times; this range covers both.
            const double from = std::min(command->samples.front().timeMs, actual->samples.front().timeMs);
            const double to = std::max(command->samples.back().timeMs, actual->samples.back().timeMs);
            pair.steps.push_back(Measure(command->samples, actual->samples, from, to));
            pair.wholeRun = true;
        }
        out.pairs.push_back(std::move(pair));
    }
    return out;
}
