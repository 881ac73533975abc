#include "monitor/StepFigures.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The command's value at `t`: its last sample at or before t (the first one before it starts).
class HeldCommand {
public:
    explicit HeldCommand(std::span<const TimedValue> command) : m_command(command) {}
    double At(double t)
    {
        while (m_next < m_command.size() && m_command[m_next].timeMs <= t)
            ++m_next;
        return m_command[m_next == 0 ? 0 : m_next - 1].value;
    }

private:
    std::span<const TimedValue> m_command;
    size_t m_next = 0;
};

double Interpolate(double t0, double r0, double t1, double r1, double level)
{
    if (r1 == r0)
        return t1;
    return t0 + (t1 - t0) * (level - r0) / (r1 - r0);
}

// The time the normalised response `r` first reaches `level` at or after index `from`
// (interpolated between the samples around it); none when it never does.
std::optional<double> FirstReach(const std::vector<double>& r, std::span<const TimedValue> actual, double level,
                                 size_t from)
{
    for (size_t i = from; i < r.size(); ++i) {
        if (r[i] < level)
            continue;
        if (i == 0 || r[i - 1] >= level)
            return actual[i].timeMs;
        return Interpolate(actual[i - 1].timeMs, r[i - 1], actual[i].timeMs, r[i], level);
    }
    return std::nullopt;
}

double Mean(std::span<const TimedValue> values)
{
    double sum = 0;
    for (const TimedValue& v : values)
        sum += v.value;
    return sum / static_cast<double>(values.size());
}

// `afterStep` indexes the first actual sample at or after the step; there is one.
StepResponse ResponseTo(double stepSize, std::span<const TimedValue> actual, size_t afterStep)
{
    const double before = afterStep > 0 ? Mean(actual.first(afterStep)) : actual.front().value;
    const size_t after = actual.size() - afterStep;
    const auto final = std::max<size_t>(1, static_cast<size_t>(std::ceil(kFinalShare * static_cast<double>(after))));
    const double moved = (Mean(actual.last(final)) - before) / stepSize;
    if (moved >= kMinResponseShare)
        return StepResponse::WithCommand;
    if (moved <= -kMinResponseShare)
        return StepResponse::AgainstCommand;
    return StepResponse::NoMovement;
}

}  // namespace

StepFigures ComputeStepFigures(std::span<const TimedValue> command, std::span<const TimedValue> actual)
{
    StepFigures f;
    if (command.empty() || actual.empty())
        return f;

    HeldCommand held(command);
    double squares = 0;
    for (const TimedValue& a : actual) {
        const double e = held.At(a.timeMs) - a.value;
        squares += e * e;
    }
    f.errorRms = std::sqrt(squares / static_cast<double>(actual.size()));

    const double c0 = command.front().value;
    const double c1 = command.back().value;
    f.stepSize = c1 - c0;
    const auto [low, high] = std::minmax_element(
        command.begin(), command.end(), [](const TimedValue& a, const TimedValue& b) { return a.value < b.value; });
    // A command that goes out and comes back (a pulse, a move and its return)
    // is no step, however much or little its ends differ.
    const double excursion = std::max(high->value - std::max(c0, c1), std::min(c0, c1) - low->value);
    if (f.stepSize == 0 || excursion > kMaxCommandExcursionShare * std::abs(f.stepSize))
        return f;
    f.hasStep = true;
    f.stepTimeMs =
        std::find_if(command.begin(), command.end(), [c0](const TimedValue& c) { return c.value != c0; })->timeMs;

    const size_t afterStep = static_cast<size_t>(
        std::find_if(actual.begin(), actual.end(), [&f](const TimedValue& a) { return a.timeMs >= f.stepTimeMs; }) -
        actual.begin());
    if (afterStep < actual.size()) {
        f.response = ResponseTo(f.stepSize, actual, afterStep);
        if (f.response != StepResponse::WithCommand)
            return f;
    }

    // The response as a fraction of the step: 0 at the first command value, 1 at the last,
    // whichever way the step goes.
    std::vector<double> r(actual.size());
    for (size_t i = 0; i < actual.size(); ++i)
        r[i] = (actual[i].value - c0) / f.stepSize;

    double peak = 1;
    for (size_t i = afterStep; i < r.size(); ++i)
        peak = std::max(peak, r[i]);
    f.overshootPercent = (peak - 1) * 100;

    if (const auto low = FirstReach(r, actual, kRiseLow, 0)) {
        const auto lowIndex = static_cast<size_t>(
            std::find_if(actual.begin(), actual.end(), [&](const TimedValue& a) { return a.timeMs >= *low; }) -
            actual.begin());
        if (const auto high = FirstReach(r, actual, kRiseHigh, lowIndex))
            f.riseTimeMs = *high - *low;
    }

    // Settled: from some time on, every sample stays within the band around the final value.
    size_t lastOut = r.size();
    for (size_t i = r.size(); i-- > afterStep;) {
        if (std::abs(r[i] - 1) > kSettlingBand) {
            lastOut = i;
            break;
        }
    }
    if (afterStep == r.size()) {
        // no actual sample after the step: nothing to judge
    } else if (lastOut == r.size()) {
        f.settlingTimeMs = 0;
    } else if (r.size() - (lastOut + 1) >= kSettledSamples) {
        const double edge = r[lastOut] > 1 ? 1 + kSettlingBand : 1 - kSettlingBand;
        const double enter =
            Interpolate(actual[lastOut].timeMs, r[lastOut], actual[lastOut + 1].timeMs, r[lastOut + 1], edge);
        // A ringing signal passes through the band now and then; only a final
        // stretch of some length in it counts as settled.
        const double end = actual.back().timeMs;
        if (end - enter >= kSettledShare * (end - f.stepTimeMs))
            f.settlingTimeMs = std::max(0.0, enter - f.stepTimeMs);
    }
    return f;
}
