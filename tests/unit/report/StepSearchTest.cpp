// The steps of a recorded run: where a command holds one value and then
// another, each measured over its own window.
#include "report/StepSearch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A command sampled every 10 ms from 0, holding each of `levels` for `samples` samples.
std::vector<TimedValue> Holding(const std::vector<double>& levels, size_t samples)
{
    std::vector<TimedValue> out;
    // The time is taken from the size before the push, so it runs on across levels: {0, 100} with
    // 4 samples each spans 0 to 70 ms. Equal neighbouring levels join into one longer hold.
    for (double level : levels)
        for (size_t i = 0; i < samples; ++i)
            out.push_back({static_cast<double>(out.size()) * 10, level});
    return out;
}

TEST(StepSearch, EachChangeBetweenTwoHoldsIsAStepFromTheFirstHoldsMiddleToTheSecondsEnd)
{
    const std::vector<TimedValue> command = Holding({0, 100, 100, 0}, 4);  // 0 x4, 100 x8, 0 x4
    const std::vector<StepWindow> windows = FindStepWindows(command);
    ASSERT_EQ(windows.size(), 2u);
    // The first hold is samples 0 to 3, and its middle is sample 2, at 20 ms. The joined hold of
    // 100 covers samples 4 to 11 and ends at 110 ms.
    EXPECT_EQ(windows[0].fromMs, 20);
    EXPECT_EQ(windows[0].toMs, 110);
    // The middle of the eight-sample hold is sample 8, so this window starts before the previous
    // one ends: both contain 80 to 110 ms.
    EXPECT_EQ(windows[1].fromMs, 80);
    EXPECT_EQ(windows[1].toMs, 150);
}

TEST(StepSearch, ShortRunsAreNoHoldsAndOutAndBackIsNoStep)
{
    // 0 held, a two-sample blip, 0 held again: no step; then 50 held: one.
    std::vector<TimedValue> command = Holding({0}, 5);
    for (double v : {9.0, 9.0})
        command.push_back({static_cast<double>(command.size()) * 10, v});
    // Three samples are enough for a hold, while the two of the blip are not.
    for (double v : {0.0, 0.0, 0.0, 50.0, 50.0, 50.0})
        command.push_back({static_cast<double>(command.size()) * 10, v});
    const std::vector<StepWindow> windows = FindStepWindows(command);
    ASSERT_EQ(windows.size(), 1u);
    // The window starts in the later hold of 0, samples 7 to 9 with sample 8 in the middle, and
    // not in the five samples before the blip. It ends at sample 12, the last 50.
    EXPECT_EQ(windows[0].fromMs, 80);
    EXPECT_EQ(windows[0].toMs, 120);
    EXPECT_TRUE(FindStepWindows(Holding({7}, 50)).empty());
}

TEST(StepSearch, StepsAreMeasuredOnTheirWindowsAndAPairWithoutOneOverTheWholeRun)
{
    RecordedRun run;
    const std::vector<TimedValue> command = Holding({0, 100, 0}, 6);
    std::vector<TimedValue> actual;
    // The response lags by 2 ms and reaches 90 percent, so its timestamps never coincide with the
    // command's and the error is never zero while the command is at 100.
    for (const TimedValue& c : command)
        actual.push_back({c.timeMs + 2, c.value * 0.9});
    run.signals = {{MonitorSignal::PosCmd, command},
                   {MonitorSignal::RealPos, actual},
                   {MonitorSignal::VelCmd, Holding({5}, 18)},
                   {MonitorSignal::RealVel, Holding({4}, 18)},
                   {MonitorSignal::TorqueCurrentCmd, Holding({0, 100}, 6)}};  // its actual is missing
    run.rows = command.size();
    const ReportSteps steps = MeasureSteps(run, "run.csv");
    EXPECT_EQ(steps.file, "run.csv");
    EXPECT_EQ(steps.rows, command.size());
    // The torque command has no matching actual signal and must produce no pair, although it
    // contains a step.
    ASSERT_EQ(steps.pairs.size(), 2u);

    const ReportStepPair& pos = steps.pairs[0];
    EXPECT_EQ(pos.command, "Pos Cmd");
    EXPECT_EQ(pos.actual, "Real Pos");
    EXPECT_FALSE(pos.wholeRun);
    ASSERT_EQ(pos.steps.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const ReportStep& s = pos.steps[i];
        SCOPED_TRACE(i);
        // Cuts both signals to the window again, ends included, and recomputes the figures. With
        // the 2 ms lag the two cuts can differ in length, so each is compared with its own count.
        std::vector<TimedValue> c, a;
        for (const TimedValue& v : command)
            if (v.timeMs >= s.fromMs && v.timeMs <= s.toMs)
                c.push_back(v);
        for (const TimedValue& v : actual)
            if (v.timeMs >= s.fromMs && v.timeMs <= s.toMs)
                a.push_back(v);
        const StepFigures expected = ComputeStepFigures(c, a);
        EXPECT_TRUE(s.figures.hasStep);
        // The size carries its sign: up from 0 to 100 is 100, back down is -100.
        EXPECT_EQ(s.figures.stepSize, i == 0 ? 100 : -100);
        EXPECT_EQ(s.figures.errorRms, expected.errorRms);
        EXPECT_EQ(s.command.size(), c.size());
        EXPECT_EQ(s.actual.size(), a.size());
    }

    const ReportStepPair& vel = steps.pairs[1];
    EXPECT_EQ(vel.command, "Vel Cmd");
    EXPECT_TRUE(vel.wholeRun);
    // Without a step there is still one entry, covering the whole run. Command 5 against actual 4
    // gives a constant error of 1, hence an RMS of 1.
    ASSERT_EQ(vel.steps.size(), 1u);
    EXPECT_FALSE(vel.steps[0].figures.hasStep);
    EXPECT_DOUBLE_EQ(vel.steps[0].figures.errorRms, 1.0);
}

TEST(StepSearch, StepsBeyondTheListedOnesAreCounted)
{
    std::vector<double> levels;
    // Alternating levels make every boundary a step, one fewer than there are levels. That is
    // kMaxListedSteps + 5 steps, so 5 must be counted as left out.
    for (size_t i = 0; i < kMaxListedSteps + 6; ++i)
        levels.push_back(i % 2 == 0 ? 0 : 100);
    RecordedRun run;
    run.signals = {{MonitorSignal::PosCmd, Holding(levels, 4)}, {MonitorSignal::RealPos, Holding(levels, 4)}};
    const ReportSteps steps = MeasureSteps(run, "run.csv");
    ASSERT_EQ(steps.pairs.size(), 1u);
    EXPECT_EQ(steps.pairs[0].steps.size(), kMaxListedSteps);
    EXPECT_EQ(steps.pairs[0].stepsLeftOut, levels.size() - 1 - kMaxListedSteps);
}

}  // namespace
