// Step figures on synthetic responses whose figures are known in closed form
// or from the response function itself, sampled as the monitor samples:
// first- and second-order steps (up and down), a ramp followed with a lag, a
// response that never reaches 90 %, one that never settles, and no step.
#include "monitor/StepFigures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Response = std::function<double(double)>;

std::vector<TimedValue> Sample(const Response& f, double periodMs, double endMs, double offsetMs = 0)
{
    std::vector<TimedValue> out;
    for (double t = offsetMs; t <= endMs; t += periodMs)
        out.push_back({t, f(t)});
    return out;
}

constexpr double kStepAt = 1000;  // ms

Response StepCommand(double from, double to)
{
    return [=](double t) { return t < kStepAt ? from : to; };
}

Response FirstOrder(double from, double to, double tauMs)
{
    return [=](double t) { return t < kStepAt ? from : to + (from - to) * std::exp(-(t - kStepAt) / tauMs); };
}

// Underdamped unit step response of damping zeta and natural frequency wn (rad/ms).
Response SecondOrder(double from, double to, double zeta, double wn)
{
    const double wd = wn * std::sqrt(1 - zeta * zeta);
    const double phi = std::acos(zeta);
    return [=](double t) {
        if (t < kStepAt)
            return from;
        const double s = t - kStepAt;
        const double unit = 1 - std::exp(-zeta * wn * s) / std::sqrt(1 - zeta * zeta) * std::sin(wd * s + phi);
        return from + (to - from) * unit;
    };
}

// The figures of a response function, found on a 0.01 ms grid: what the
// samples are to be measured against where no closed form exists.
struct Exact {
    double riseMs;
    double settlingMs;
};
Exact ExactFigures(const Response& f, double from, double to, double endMs)
{
    const double dt = 0.01;
    auto r = [&](double t) { return (f(t) - from) / (to - from); };
    double t10 = -1, t90 = -1, lastOut = kStepAt;
    for (double t = kStepAt; t <= endMs; t += dt) {
        const double v = r(t);
        if (t10 < 0 && v >= 0.1)
            t10 = t;
        if (t10 >= 0 && t90 < 0 && v >= 0.9)
            t90 = t;
        if (std::abs(v - 1) > 0.02)
            lastOut = t;
    }
    return {t90 - t10, lastOut - kStepAt};
}

struct StepCase {
    std::string name;
    Response command, actual;
    double periodMs, endMs;
    double step, overshootPercent;
    std::optional<double> riseMs, settlingMs;  // none: not expected
    double actualOffsetMs = 3;                 // the actual is read this much after the command, as on the line
};

void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.name;
}

// Within 1 % of the known value or one sample period, whichever is wider.
void ExpectNear(double actual, double expected, double periodMs, const char* what)
{
    EXPECT_NEAR(actual, expected, std::max(std::abs(expected) * 0.01, periodMs)) << what;
}

class StepFiguresOnSyntheticResponses : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepFiguresOnSyntheticResponses, MatchTheKnownFigures)
{
    const StepCase& c = GetParam();
    const auto command = Sample(c.command, c.periodMs, c.endMs);
    const auto actual = Sample(c.actual, c.periodMs, c.endMs, c.actualOffsetMs);
    const StepFigures f = ComputeStepFigures(command, actual);

    ASSERT_TRUE(f.hasStep);
    EXPECT_DOUBLE_EQ(f.stepSize, c.step);
    EXPECT_NEAR(f.overshootPercent, c.overshootPercent, std::max(0.01 * c.overshootPercent, 0.2));
    ASSERT_EQ(f.riseTimeMs.has_value(), c.riseMs.has_value());
    if (c.riseMs)
        ExpectNear(*f.riseTimeMs, *c.riseMs, c.periodMs, "rise time");
    ASSERT_EQ(f.settlingTimeMs.has_value(), c.settlingMs.has_value()) << "settled or not";
    if (c.settlingMs)
        ExpectNear(*f.settlingTimeMs, *c.settlingMs, c.periodMs, "settling time");
    // The error at each actual sample, from the two functions at that instant.
    double squares = 0;
    for (const TimedValue& a : actual)
        squares += std::pow(c.command(a.timeMs) - a.value, 2);
    const double rms = std::sqrt(squares / static_cast<double>(actual.size()));
    EXPECT_NEAR(f.errorRms, rms, 0.01 * rms);
}

std::vector<StepCase> Cases()
{
    std::vector<StepCase> cases;
    // tau = 500 ms: rise 10-90 % is tau ln 9, settling to 2 % tau ln 50.
    {
        auto cmd = StepCommand(0, 1000), act = FirstOrder(0, 1000, 500);
        cases.push_back({"FirstOrderUp", cmd, act, 10, 6000, 1000, 0, 500 * std::log(9.0), 500 * std::log(50.0)});
    }
    {
        auto cmd = StepCommand(200, -300), act = FirstOrder(200, -300, 250);
        cases.push_back({"FirstOrderDown", cmd, act, 20, 5000, -500, 0, 250 * std::log(9.0), 250 * std::log(50.0)});
    }
    // At the monitor's fastest period a slower loop: 100 ms samples, tau 2 s.
    {
        auto cmd = StepCommand(0, 4000), act = FirstOrder(0, 4000, 2000);
        cases.push_back(
            {"FirstOrderAtMonitorPeriod", cmd, act, 100, 20000, 4000, 0, 2000 * std::log(9.0), 2000 * std::log(50.0)});
    }
    // zeta 0.3: overshoot exp(-pi zeta / sqrt(1 - zeta^2)) = 37.23 %.
    for (double zeta : {0.3, 0.6}) {
        const double wn = 2 * M_PI / 1000;  // 1 Hz
        auto cmd = StepCommand(-100, 900), act = SecondOrder(-100, 900, zeta, wn);
        const Exact e = ExactFigures(act, -100, 900, 8000);
        cases.push_back({"SecondOrderZeta" + std::to_string(static_cast<int>(zeta * 10)), cmd, act, 5, 8000, 1000,
                         100 * std::exp(-M_PI * zeta / std::sqrt(1 - zeta * zeta)), e.riseMs, e.settlingMs});
    }
    // A ramp from 0 to 100 over 1 s, followed 50 ms late: rise 800 ms, no
    // overshoot, within 2 % at 1000 + 980 + 50 ms, counted from the ramp's
    // first sample off 0 (one period after it starts).
    {
        auto ramp = [](double t) { return std::clamp((t - 1000) / 10, 0.0, 100.0); };
        Response act = [ramp](double t) { return ramp(t - 50); };
        cases.push_back({"RampWithLag", ramp, act, 10, 4000, 100, 0, 800, 980 + 50 - 10, 0});
    }
    // A first order that stops at 85 % of the step: never reaches 90 %, never
    // within 2 %.
    {
        auto cmd = StepCommand(0, 100), act = FirstOrder(0, 85, 200);
        cases.push_back({"StopsShort", cmd, act, 10, 3000, 100, 0, std::nullopt, std::nullopt});
    }
    // Rings on forever, 10 % either side of the final value: not settled,
    // though its last sample (at 4998 ms) happens to lie within 2 %. Its jump
    // at the step is a rise time of 0.
    {
        auto cmd = StepCommand(0, 100);
        Response act = [](double t) { return t < kStepAt ? 0.0 : 100 + 10 * std::sin(2 * M_PI * (t - kStepAt) / 400); };
        cases.push_back({"NeverSettles", cmd, act, 5, 5000, 100, 10, 0.0, std::nullopt});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Responses, StepFiguresOnSyntheticResponses, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

TEST(StepFigures, NoStepGivesOnlyTheErrorRms)
{
    const std::vector<TimedValue> command = {{0, 50}, {100, 50}, {200, 50}};
    const std::vector<TimedValue> actual = {{5, 47}, {105, 53}, {205, 50}};
    const StepFigures f = ComputeStepFigures(command, actual);
    EXPECT_FALSE(f.hasStep);
    EXPECT_NEAR(f.errorRms, std::sqrt((9.0 + 9.0 + 0.0) / 3), 1e-12);
    EXPECT_FALSE(ComputeStepFigures({}, actual).hasStep);
    // A pulse out to -600 and back, its ends one count apart: no step either.
    const std::vector<TimedValue> pulse = {{0, 1}, {100, -600}, {200, -600}, {300, 0}, {400, 0}};
    EXPECT_FALSE(ComputeStepFigures(pulse, actual).hasStep);
    // Its second half alone is one.
    const StepFigures back = ComputeStepFigures(std::span(pulse).subspan(2), actual);
    EXPECT_TRUE(back.hasStep);
    EXPECT_DOUBLE_EQ(back.stepSize, 600);
    // From the middle of a move out to 600 to after its return to 0: the ends
    // differ by half the travel and more, but the command went out and back.
    const std::vector<TimedValue> midRamp = {{0, 307}, {100, 600}, {200, 600}, {300, 0}, {400, 0}};
    EXPECT_FALSE(ComputeStepFigures(midRamp, actual).hasStep);
    // A step whose command ramps (or rings within a tenth of the step) is one.
    const std::vector<TimedValue> ramp = {{0, 0}, {100, 300}, {200, 620}, {300, 600}, {400, 600}};
    EXPECT_TRUE(ComputeStepFigures(ramp, actual).hasStep);
    EXPECT_FALSE(ComputeStepFigures(command, {}).hasStep);
}

// The command holds between its samples: an actual read before the
// command's first sample is compared with that first value.
TEST(StepFigures, CommandHeldBetweenItsSamples)
{
    const std::vector<TimedValue> command = {{10, 0}, {110, 10}, {210, 10}};
    const std::vector<TimedValue> actual = {{5, 1}, {60, 2}, {150, 8}, {250, 10}};
    const StepFigures f = ComputeStepFigures(command, actual);
    EXPECT_NEAR(f.errorRms, std::sqrt((1.0 + 4.0 + 4.0 + 0.0) / 4), 1e-12);
    EXPECT_DOUBLE_EQ(f.stepTimeMs, 110);
}

// Which way a recorded response went over a command's step from 0 to 1000:
// only a response with the command gets an overshoot, a rise and a settling
// time; against it or without movement the figures would mean nothing.
TEST(StepFigures, WhichWayTheResponseWent)
{
    // A repeatable noise of +-150 (15 % of the step), as a loud encoder or current reading gives.
    auto noise = [](double t) { return 150 * std::sin(t * 12.9898) * std::cos(t * 0.731); };
    struct Case {
        const char* name;
        Response actual;
        StepResponse response;
    };
    const Case cases[] = {
        {"with the command", FirstOrder(0, 1000, 200), StepResponse::WithCommand},
        {"against it", FirstOrder(0, -1000, 200), StepResponse::AgainstCommand},
        // Started near the command's end value and went away from it: a rise
        // time of 0 ms measured on it would mean nothing.
        {"against it from an offset", FirstOrder(950, -50, 200), StepResponse::AgainstCommand},
        {"no movement", [](double) { return 20.0; }, StepResponse::NoMovement},
        {"creeping against it, 5 %", FirstOrder(0, -50, 200), StepResponse::NoMovement},
        {"noisy with the command", [&](double t) { return FirstOrder(0, 1000, 200)(t) + noise(t); },
         StepResponse::WithCommand},
        {"noisy against it", [&](double t) { return FirstOrder(0, -1000, 200)(t) + noise(t); },
         StepResponse::AgainstCommand},
        {"noisy without movement", [&](double t) { return 20 + noise(t); }, StepResponse::NoMovement},
    };
    const auto command = Sample(StepCommand(0, 1000), 100, 4000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StepFigures f = ComputeStepFigures(command, Sample(c.actual, 100, 4000, 3));
        ASSERT_TRUE(f.hasStep);
        EXPECT_DOUBLE_EQ(f.stepSize, 1000);
        EXPECT_EQ(f.response, c.response);
        if (c.response == StepResponse::WithCommand) {
            EXPECT_TRUE(f.riseTimeMs.has_value());
            EXPECT_GT(*f.riseTimeMs, 0);
            continue;
        }
        EXPECT_FALSE(f.riseTimeMs.has_value());
        EXPECT_FALSE(f.settlingTimeMs.has_value());
        EXPECT_EQ(f.overshootPercent, 0);
        EXPECT_GT(f.errorRms, 0) << "the error is still measured";
    }
}

}  // namespace
