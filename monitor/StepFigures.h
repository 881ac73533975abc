#pragma once
// How an actual signal answered a command between two times: the command's
// step, the actual's overshoot, rise time 10-90 %, settling time to within
// 2 % of the command's final value, and the RMS of the error. Both signals
// are given as samples in time order; the command holds its value from one
// sample to the next, as the drive's does between two reads. Qt-free.
#include <cstddef>
#include <optional>
#include <span>

struct TimedValue {
    double timeMs;
    double value;
};

// A step: the command goes from its first value to its last without
// passing beyond either by more than this share of the step (a move and its
// return, or a cursor placed in the middle of a move out and back, is none).
inline constexpr double kMaxCommandExcursionShare = 0.1;

// Which way the actual went over the step: from its mean before the step to
// its mean over the last kFinalShare of its samples after it (means, so that
// noise does not decide), as a share of the command's step.
enum class StepResponse {
    WithCommand,     // at least kMinResponseShare of the step the command's way
    AgainstCommand,  // at least kMinResponseShare of the step the other way
    NoMovement,      // less than that either way
};
inline constexpr double kMinResponseShare = 0.1;
inline constexpr double kFinalShare = 0.25;

struct StepFigures {
    // False when the command makes no step (its last value equals its first,
    // or it goes beyond its ends by more than kMaxCommandExcursionShare of the
    // step, as a pulse does) or a signal has no samples; only the error RMS is
    // then given.
    bool hasStep = false;
    double stepSize = 0;    // the command's last value minus its first
    double stepTimeMs = 0;  // the first command sample off its first value
    // The overshoot, rise and settling times are measured only on a response
    // with the command; against it or without movement they would mean nothing.
    StepResponse response = StepResponse::WithCommand;
    double overshootPercent = 0;           // the actual's peak beyond the final value, in % of the step
    std::optional<double> riseTimeMs;      // none when the actual never reaches 90 %
    std::optional<double> settlingTimeMs;  // from the step; none when not settled
    double errorRms = 0;                   // command minus actual at each actual sample
};

inline constexpr double kRiseLow = 0.1;
inline constexpr double kRiseHigh = 0.9;
inline constexpr double kSettlingBand = 0.02;
// Settled means: the actual stays within the band from some time on, for at
// least this many samples and this share of the time from the step to the
// last sample; otherwise "not settled" (within the range given).
inline constexpr size_t kSettledSamples = 3;
inline constexpr double kSettledShare = 0.1;

StepFigures ComputeStepFigures(std::span<const TimedValue> command, std::span<const TimedValue> actual);
