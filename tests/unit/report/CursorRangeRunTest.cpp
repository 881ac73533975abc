// The analysis view's range between its cursors as a recorded run: the shown
// signals only, each from its sample nearest the earlier cursor to its sample
// nearest the later one, and the report's steps measured on it.
#include "report/CursorRangeRun.h"
#include "report/RecordedRun.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

constexpr int kVelCmd = static_cast<int>(MonitorSignal::VelCmd);
constexpr int kRealVel = static_cast<int>(MonitorSignal::RealVel);
constexpr int kRealPos = static_cast<int>(MonitorSignal::RealPos);
constexpr int kPosCmd = static_cast<int>(MonitorSignal::PosCmd);

class CursorRangeRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 100 ms ticks for 6 s: Vel Cmd steps from 0 to 1000 at 2 s; Real Vel
        // follows 4 ms later as a first order of 300 ms; Real Pos and Pos Cmd are
        // kept in the history as well.
        for (int i = 0; i < 60; ++i) {
            const int64_t t = 100 * i;
            const int32_t cmd = t >= 2000 ? 1000 : 0;
            const double s = static_cast<double>(t + 4 - 2000);
            const auto vel = static_cast<int32_t>(std::lround(s < 0 ? 0 : 1000 * (1 - std::exp(-s / 300))));
            m_history.Append(kVelCmd, cmd, t);
            m_history.Append(kRealVel, vel, t + 4);
            m_history.Append(kRealPos, i, t + 6);
            m_history.Append(kPosCmd, t >= 3000 ? 50 : 0, t + 8);
        }
        for (int s : {kVelCmd, kRealVel, kRealPos, kPosCmd})
            m_series[s] = m_history.SeriesOf(s);
    }

    ShownSeries Shown(int signal) const { return {signal, &m_series[signal]}; }

    CSampleHistory m_history;
    std::array<CSampleHistory::Series, kSignalCount> m_series{};
};

TEST_F(CursorRangeRunTest, ShownSignalsFromTheSampleNearestEachCursorBothIncluded)
{
    // Real Vel on two channels, one channel empty; Real Pos kept but not shown.
    const std::array<ShownSeries, 4> shown = {Shown(kVelCmd), Shown(kRealVel), ShownSeries{}, Shown(kRealVel)};
    // B before A, each between two ticks: 1249 is nearest 1200, 548 nearest 500 (504 for Real Vel).
    const RecordedRun run = RunBetweenCursors(shown, 1249, 548);
    ASSERT_EQ(run.signals.size(), 2u);
    EXPECT_EQ(run.signals[0].signal, MonitorSignal::VelCmd);
    EXPECT_EQ(run.signals[1].signal, MonitorSignal::RealVel);
    EXPECT_EQ(run.Find(MonitorSignal::RealPos), nullptr);
    const std::vector<TimedValue>& cmd = run.signals[0].samples;
    const std::vector<TimedValue>& vel = run.signals[1].samples;
    ASSERT_EQ(cmd.size(), 8u);
    EXPECT_EQ(cmd.front().timeMs, 500);
    EXPECT_EQ(cmd.back().timeMs, 1200);
    ASSERT_EQ(vel.size(), 8u);
    EXPECT_EQ(vel.front().timeMs, 504);
    EXPECT_EQ(vel.back().timeMs, 1204);
    EXPECT_EQ(run.rows, 8u);

    // One past the middle between two ticks takes the later tick as the edge.
    const RecordedRun later = RunBetweenCursors(shown, 551, 1251);
    ASSERT_EQ(later.signals.size(), 2u);
    EXPECT_EQ(later.signals[0].samples.front().timeMs, 600);
    EXPECT_EQ(later.signals[0].samples.back().timeMs, 1300);
    for (size_t i = 0; i < later.signals[0].samples.size(); ++i) {
        EXPECT_EQ(later.signals[0].samples[i].timeMs, static_cast<double>(m_series[kVelCmd].timeMs[6 + i]));
        EXPECT_EQ(later.signals[0].samples[i].value, static_cast<double>(m_series[kVelCmd].value[6 + i]));
    }
}

TEST_F(CursorRangeRunTest, TheStepsAreThoseOfTheShownPairBetweenTheCursors)
{
    const std::array<ShownSeries, 4> shown = {Shown(kRealVel), ShownSeries{}, Shown(kVelCmd), ShownSeries{}};
    const std::optional<ReportSteps> steps = StepsBetweenCursors(shown, 4000, 1000);
    ASSERT_TRUE(steps.has_value());
    EXPECT_EQ(steps->file, "analysis view, 1000 to 4000 ms");
    EXPECT_EQ(steps->rows, 31u);
    ASSERT_EQ(steps->pairs.size(), 1u) << "Pos Cmd and Real Pos are not shown";
    const ReportStepPair& pair = steps->pairs[0];
    EXPECT_EQ(pair.command, "Vel Cmd");
    EXPECT_EQ(pair.actual, "Real Vel");
    EXPECT_FALSE(pair.wholeRun);
    ASSERT_EQ(pair.steps.size(), 1u);
    const ReportStep& step = pair.steps[0];
    // From the middle of the hold at 0 (1000 to 1900 ms) to the end of the range.
    EXPECT_EQ(step.fromMs, 1500);
    EXPECT_EQ(step.toMs, 4000);
    ASSERT_TRUE(step.figures.hasStep);
    EXPECT_EQ(step.figures.stepSize, 1000);
    EXPECT_EQ(step.figures.stepTimeMs, 2000);
    EXPECT_EQ(step.figures.response, StepResponse::WithCommand);
    ASSERT_TRUE(step.figures.riseTimeMs.has_value());
    EXPECT_NEAR(*step.figures.riseTimeMs, 300 * std::log(9.0), 100);
    EXPECT_EQ(step.actual.front().timeMs, 1504);
    EXPECT_EQ(step.actual.back().timeMs, 3904);
}

TEST_F(CursorRangeRunTest, NoShownPairOrNoRangeLeavesTheStepsOut)
{
    // A command without its actual, or beside another pair's actual.
    const std::array<ShownSeries, 2> commandOnly = {Shown(kVelCmd), Shown(kRealPos)};
    EXPECT_FALSE(StepsBetweenCursors(commandOnly, 1000, 4000).has_value());
    // Nothing shown at all.
    EXPECT_FALSE(StepsBetweenCursors(std::array<ShownSeries, 4>{}, 1000, 4000).has_value());
    // Both cursors on one sample: no range.
    const std::array<ShownSeries, 2> pair = {Shown(kVelCmd), Shown(kRealVel)};
    EXPECT_FALSE(StepsBetweenCursors(pair, 2000, 2000).has_value());
    // A pair shown, but the history was cleared.
    const CSampleHistory::Series none;
    const std::array<ShownSeries, 2> empty = {ShownSeries{kVelCmd, &none}, ShownSeries{kRealVel, &none}};
    EXPECT_TRUE(RunBetweenCursors(empty, 1000, 4000).signals.empty());
    EXPECT_FALSE(StepsBetweenCursors(empty, 1000, 4000).has_value());
    // Pos Cmd shown with Real Pos: that pair's steps, measured.
    const std::array<ShownSeries, 2> posPair = {Shown(kPosCmd), Shown(kRealPos)};
    const std::optional<ReportSteps> pos = StepsBetweenCursors(posPair, 0, 5900);
    ASSERT_TRUE(pos.has_value());
    ASSERT_EQ(pos->pairs.size(), 1u);
    EXPECT_EQ(pos->pairs[0].command, "Pos Cmd");
}

}  // namespace
