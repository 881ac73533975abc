#include "platform/core/Clock.h"
#include "sim/PairEncoding.h"
#include "sim/SimDrive.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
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

int32_t Max(const std::vector<int32_t>& v)
{
    return *std::max_element(v.begin(), v.end());
}
int32_t Min(const std::vector<int32_t>& v)
{
    return *std::min_element(v.begin(), v.end());
}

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
    EXPECT_GT(Max(t.vel), 500);  // about 600 rpm at full speed, both ways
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

// Velocity error from 0.1 s to 0.3 s (the end of the acceleration and the run
// at speed), every 0.1 ms: its sign changes and its RMS.
struct Ringing {
    int crossings = 0;
    double rms = 0;
};
Ringing VelocityRinging(int vp)
{
    FakeClock clock;
    SimDrive drive(clock);
    drive.SetRegister(kRegVp, static_cast<int16_t>(vp));
    Ringing r;
    int previous = 0;
    double sum = 0;
    int n = 0;
    for (int k = 0; k < 3000; ++k) {
        clock.AdvanceMs(0.1);
        if (k < 1000)
            continue;
        const int e = drive.Register(kRegVelError);
        if ((e > 0 && previous < 0) || (e < 0 && previous > 0))
            ++r.crossings;
        if (e != 0)
            previous = e;
        sum += static_cast<double>(e) * e;
        ++n;
    }
    r.rms = std::sqrt(sum / n);
    return r;
}

TEST(MotorModel, RaisingVpMakesTheVelocityLoopRing)
{
    const Ringing normal = VelocityRinging(500);  // the default
    const Ringing high = VelocityRinging(20000);
    EXPECT_LE(normal.crossings, 2) << "the default settles without ringing";
    EXPECT_GT(high.crossings, 20) << "a far higher Vp rings";
    EXPECT_GT(high.rms, normal.rms);
}

TEST(MotorModel, EveryMonitoredRegisterMovesWithTheMove)
{
    FakeClock clock;
    SimDrive drive(clock);
    std::map<int, std::set<int>> seen;
    for (int ms = 0; ms < 2000; ms += 5) {
        clock.AdvanceMs(5);
        for (int address : kGroupMonitor)
            seen[address].insert(drive.Register(address));
    }
    for (int address : kGroupMonitor)
        EXPECT_GT(seen[address].size(), 5u) << "register " << address;
}

TEST(MotorModel, CurrentLoopGainsShapeTheCurrent)
{
    // The current follows its command closely with the default gains and
    // lags it with a weak current loop.
    const auto lag = [](int cp, int ci) {
        FakeClock clock;
        SimDrive drive(clock);
        drive.SetRegister(kRegCp, static_cast<int16_t>(cp));
        drive.SetRegister(kRegCi, static_cast<int16_t>(ci));
        double sum = 0;
        for (int k = 0; k < 2000; ++k) {
            clock.AdvanceMs(0.5);
            sum += std::abs(drive.Register(kRegTorqueCurrentCmd) - drive.Register(kRegRealTorqueCurrent));
        }
        return sum / 2000;
    };
    EXPECT_GT(lag(10, 0), 2 * lag(300, 150));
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
