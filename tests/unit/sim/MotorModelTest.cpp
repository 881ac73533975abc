#include "platform/core/Clock.h"
#include "sim/PairEncoding.h"
#include "sim/SimDrive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

struct Trace {
    std::vector<int32_t> cmd, pos, vel;
};

// Reads the monitor registers every `stepMs` for `ms`, as the monitor would.
Trace Record(SimDrive& drive, FakeClock& clock, int ms, int stepMs = 5)
{
    Trace t;
    for (int elapsed = 0; elapsed < ms; elapsed += stepMs) {
        clock.AdvanceMs(stepMs);
        t.cmd.push_back(JoinPair(drive.Register(133), drive.Register(134)));
        t.pos.push_back(JoinPair(drive.Register(135), drive.Register(136)));
        t.vel.push_back(drive.Register(145));
    }
    return t;
}

double RmsError(const Trace& t)
{
    double sum = 0;
    for (size_t k = 0; k < t.cmd.size(); ++k)
        sum += std::pow(static_cast<double>(t.cmd[k]) - t.pos[k], 2);
    return std::sqrt(sum / static_cast<double>(t.cmd.size()));
}

int32_t Max(const std::vector<int32_t>& v) { return *std::max_element(v.begin(), v.end()); }
int32_t Min(const std::vector<int32_t>& v) { return *std::min_element(v.begin(), v.end()); }

TEST(MotorModel, RealPositionFollowsTheRepeatingMove)
{
    FakeClock clock;
    SimDrive drive(clock);
    Trace t = Record(drive, clock, 4000);

    // Three revolutions at 4 x 4000 counts, out and back, twice in the four seconds.
    EXPECT_EQ(Min(t.cmd), 0);
    EXPECT_EQ(Max(t.cmd), 48000);
    EXPECT_NEAR(Max(t.pos), 48000, 500);
    EXPECT_NEAR(Min(t.pos), 0, 500);
    EXPECT_GT(Max(t.vel), 500);   // about 600 rpm at full speed, both ways
    EXPECT_LT(Min(t.vel), -500);
    // Settled at the end of each dwell.
    for (size_t k = 0; k < t.cmd.size(); ++k) {
        if (k > 0 && t.cmd[k] == t.cmd[k - 1] && k + 1 < t.cmd.size() && t.cmd[k + 1] != t.cmd[k]) {
            EXPECT_LE(std::abs(t.cmd[k] - t.pos[k]), 50) << "at sample " << k;
        }
    }
    // The error register agrees with the two pairs.
    EXPECT_EQ(drive.Register(137),
              JoinPair(drive.Register(133), drive.Register(134)) - JoinPair(drive.Register(135), drive.Register(136)));
}

TEST(MotorModel, AChangedGainChangesTheResponse)
{
    FakeClock clockA, clockB, clockC;
    SimDrive stiff(clockA), soft(clockB), slowVel(clockC);
    soft.SetRegister(64, 40);      // Pp
    slowVel.SetRegister(80, 100);  // Vp
    Trace a = Record(stiff, clockA, 2000);
    Trace b = Record(soft, clockB, 2000);
    Trace c = Record(slowVel, clockC, 2000);

    EXPECT_GT(RmsError(b), 2 * RmsError(a)) << RmsError(a) << " vs " << RmsError(b);
    EXPECT_NE(a.vel, c.vel);
    EXPECT_NE(RmsError(a), RmsError(c));
}

TEST(MotorModel, EncoderLinesScaleThePositionSignals)
{
    FakeClock clock;
    SimDrive drive(clock);
    drive.SetRegister(10, 1000);
    Trace t = Record(drive, clock, 2000);
    EXPECT_EQ(Max(t.cmd), 12000);
}

TEST(MotorModel, RunsOnlyWhenReadAndCatchesUpInBoundedSteps)
{
    FakeClock clock;
    SimDrive drive(clock);
    clock.AdvanceMs(500);
    drive.Register(64);  // a setting: the model is not needed
    EXPECT_EQ(drive.ModelSteps(), 0u);
    drive.Register(145);
    EXPECT_EQ(drive.ModelSteps(), 5000u);  // 10 kHz

    clock.AdvanceMs(3'600'000.0);  // an hour idle
    drive.Register(145);
    EXPECT_EQ(drive.ModelSteps(), 5000u + SimDrive::kMaxCatchUpSteps);
    // And it is found tracking its command, not lost.
    EXPECT_LE(std::abs(drive.Register(137)), 500);
}

TEST(MotorModel, TestDataCountMillisecondsAndSwing)
{
    FakeClock clock;
    SimDrive drive(clock);
    clock.AdvanceMs(250);
    EXPECT_EQ(drive.Register(162), 250);
    EXPECT_EQ(drive.Register(163), 1000);  // a quarter period of the 1 Hz sine
    clock.AdvanceMs(500);
    EXPECT_EQ(drive.Register(162), 750);
    EXPECT_EQ(drive.Register(163), -1000);
}

}  // namespace
