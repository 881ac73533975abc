// What the drive's latencies say about the next answer: the quiet window that
// proves a burst, and the soonest a real answer can come. Drives of
// different paces and spreads, each with answers a real drive gives (never
// too soon) and answers of another device or copies (too soon once the
// latencies show it).
#include "link/AnswerTiming.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct DriveCase {
    const char* what;
    double leastMs;                        // latencies uniform from here ...
    double spreadMs;                       // ... to here more
    std::vector<double> ownAnswersMs;      // none of these is too soon
    std::vector<double> foreignAnswersMs;  // all of these are
};

void PrintTo(const DriveCase& c, std::ostream* os)
{
    *os << c.what << ": latencies " << c.leastMs << " to " << c.leastMs + c.spreadMs << " ms, own answers at "
        << ::testing::PrintToString(c.ownAnswersMs) << " ms, foreign at "
        << ::testing::PrintToString(c.foreignAnswersMs) << " ms";
}

class SoonestAnswer : public ::testing::TestWithParam<DriveCase> {};

TEST_P(SoonestAnswer, TellsADrivesOwnAnswerFromOneThatCameTooSoon)
{
    const DriveCase& c = GetParam();
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> latency(c.leastMs, c.leastMs + c.spreadMs);
        CAnswerTiming timing;
        for (int i = 0; i < 40; ++i)
            timing.Add(latency(random));
        timing.Prove();
        const double soonest = timing.SoonestMs(0.0);
        for (double ms : c.ownAnswersMs)
            EXPECT_GE(ms, soonest) << ms << " ms is the drive's own answer";
        for (double ms : c.foreignAnswersMs)
            EXPECT_LT(ms, soonest) << ms << " ms came too soon";
    }
}

INSTANTIATE_TEST_SUITE_P(Drives, SoonestAnswer,
                         ::testing::Values(
                             // A steady drive: another device's answer 1.8 ms after the send is not its own.
                             DriveCase{"Steady3_6ms", 3.6, 0.1, {3.6, 3.65}, {1.8, 2.5, 0.3}},
                             // A drive that answers at its next 1 ms tick.
                             DriveCase{"TickOf1ms", 3.0, 1.0, {3.0, 3.5}, {1.0, 0.5}},
                             // A drive whose answers spread widely: timing cannot tell its answers from others.
                             DriveCase{"Spread2To10ms", 2.0, 8.0, {2.0, 6.0, 0.6}, {}},
                             // On a pseudo-terminal or in-process, latencies under a millisecond are the
                             // host's: nothing is too soon.
                             DriveCase{"HostPaced", 0.05, 0.5, {0.0, 0.01}, {}}),
                         [](const ::testing::TestParamInfo<DriveCase>& info) { return std::string(info.param.what); });

TEST(AnswerTiming, OnlyProvenLatenciesJudgeAndFewOfThemOnlyWhatIsFarTooSoon)
{
    CAnswerTiming timing;
    timing.Add(4.0);
    timing.Add(4.0);
    timing.Add(4.0);
    EXPECT_EQ(timing.SoonestMs(0.0), 0.0) << "a burst's latencies are not proven yet";
    EXPECT_EQ(timing.SoonestMs(1.5), 1.5) << "the wire's own bound holds from the start";
    timing.DropBurst();
    timing.Add(4.0);
    timing.Prove();
    EXPECT_EQ(timing.SoonestMs(0.0), 0.0) << "one latency is not enough";
    timing.Add(4.0);
    timing.Prove();
    // Two: the spread is not known yet, so only under half the floor.
    EXPECT_DOUBLE_EQ(timing.SoonestMs(0.0), 2.0);
    timing.Add(4.0);
    timing.Add(4.0);
    timing.Prove();
    EXPECT_DOUBLE_EQ(timing.SoonestMs(0.0), 3.5) << "four alike: half a millisecond below them";
    // An extra answer that came 2 ms after a send and was proven: the floor stays.
    timing.Add(2.0);
    timing.Prove();
    EXPECT_GT(timing.SoonestMs(0.0), 3.0);
}

// A loaded host delays the latencies it measures alike; an answer it then
// happens not to delay is no sign of another device.
TEST(AnswerTiming, WhileTheHostRunsTheLinkLateNoAnswerIsTooSoon)
{
    CAnswerTiming timing;
    for (int i = 0; i < 16; ++i)
        timing.Add(2.0 + 0.01 * i);  // a fast drive, each answer handled about 2 ms late
    timing.Prove();
    EXPECT_GT(timing.SoonestMs(0.0), 1.0);
    for (int i = 0; i < 4; ++i)
        timing.AddHostDelay(i == 2 ? 1.5 : 0.02);
    EXPECT_EQ(timing.SoonestMs(0.0), 0.0) << "an answer 0.1 ms after its send is the drive's own";
}

// On a pseudo-terminal the drive is a program on this host: a loaded host
// holds its answers back alike for many of them, so only a drive that takes
// its time on purpose is judged, and an answer is too soon only under half
// its floor.
TEST(AnswerTiming, OnAPseudoTerminalOnlyAnAnswerFarBelowASlowDrivesFloorIsTooSoon)
{
    struct Case {
        const char* what;
        std::vector<double> proven;
        double soonestMs;
    };
    const Case cases[] = {
        {"three latencies are too few", {11.5, 11.5, 11.5}, 0.0},
        {"a 4 ms drive is not judged", {4.0, 4.0, 4.0, 4.0}, 0.0},
        // A 10 ms drive and 1.2 ms of wire time: another device's answer 4.5 ms
        // after the request is too soon.
        {"a 10 ms drive", {11.5, 11.6, 11.5, 11.7}, 5.75},
        {"a 40 ms drive: half its floor", {40.0, 41.0, 40.5, 40.2}, 20.1},
    };
    for (const Case& c : cases) {
        CAnswerTiming timing;
        for (double latency : c.proven)
            timing.Add(latency);
        timing.Prove();
        EXPECT_NEAR(timing.SoonestMs(0.0, false), c.soonestMs, 1e-9) << c.what;
    }
}

TEST(AnswerTiming, QuietWindowIsTwiceTheLongestLatencyAndTheWireWithinTheTimeout)
{
    CAnswerTiming timing;
    EXPECT_EQ(timing.QuietWindowMs(1.2, 100.0), 100.0) << "before any latency: the whole time-out";
    timing.Add(3.0);
    timing.Prove();
    timing.Add(5.0);  // a burst's own latencies widen its window at once
    EXPECT_DOUBLE_EQ(timing.QuietWindowMs(1.2, 100.0), 11.2);
    timing.Add(80.0);
    EXPECT_EQ(timing.QuietWindowMs(1.2, 100.0), 100.0);
    timing.Clear();
    EXPECT_EQ(timing.QuietWindowMs(1.2, 100.0), 100.0);
}

}  // namespace
