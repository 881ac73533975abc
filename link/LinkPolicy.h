#pragma once
// The link's numbers, in one place, with the ones that follow from others
// derived from them: how long an answer is awaited, the pause before a
// repeat, how many repeats, how far the time-out stretches for a slow drive,
// and the quiet window that proves a burst of answers to be the drive's own.
#include <algorithm>

namespace LinkPolicy {

// An answer is awaited this long before its request is repeated (the default;
// --timeout sets another).
inline constexpr double kAnswerTimeoutMs = 100.0;
// The pause before each repeat.
inline constexpr int kRepeatPauseMs = 100;
// Repeats of an unanswered request before the link is given up.
inline constexpr int kMaxRetries = 10;
// A drive found to answer later than the time-out is waited for up to this
// many times the time-out set; a slower one gives the link up.
inline constexpr double kMostStretch = 10.0;

// At most what all sends of a request given up on took (each wait and
// pause): every one of them may still draw an answer that long.
constexpr double RepeatsSpanMs(double timeoutMs)
{
    return (kMaxRetries + 1) * (timeoutMs + kRepeatPauseMs);
}
// The longest a slow drive is waited for.
constexpr double StretchBoundMs(double setTimeoutMs)
{
    return kMostStretch * setTimeoutMs;
}
// How long late answers to a request that went out more than once are waited
// for before the next request: at least a time-out and a pause, and twice
// what the answer that was taken took.
constexpr double StaleWaitMs(double timeoutMs, double latencyMs)
{
    return std::max(timeoutMs + kRepeatPauseMs, 2.0 * latencyMs);
}

// Values are proven at quiet points. A read answer names no register: one
// answer too many (a copy, another device's) shifts every later answer onto
// the next register, and the surplus then comes after the burst's last
// request, within the drive's latency of that send. So a burst is committed
// once the line stayed quiet until twice the longest latency seen (and an
// answer's wire time) after its last send, never longer than the time-out.
inline constexpr double kQuietLatencyFactor = 2.0;
// Under steady traffic a quiet point comes at least this often: the worker
// sends no new request once a burst would run longer.
inline constexpr double kQuietPointEveryMs = 100.0;
// Latencies measured for the quiet window and the too-soon check: the
// latest this many answers to requests sent once.
inline constexpr int kLatencySamples = 16;
// An answer that ends sooner after its request than the drive ever answers
// is no answer to it: it is another device's, or a copy, and where one answer
// went missing it alone shows that the answers shifted. Only proven latencies
// count (an extra answer taken in a burst is a sample too, and would lower
// the floor for the shifted answers behind it). The drive's floor is the
// kFloorRank-th shortest of its latest proven latencies once there are
// kSteadyAfterSamples of them (one answer that came early does not lower it),
// the shortest before. How far below the floor an answer may still come
// follows from how much the latencies spread (floor to median):
// kTooSoonSpreadFactor times that, at least kTooSoonLeastMarginMs, and
// kTooSoonHostFactor times the longest delay this host took lately to send a
// request once the answer before it was in (a loaded host delays the
// latencies it measures alike, and then an answer it happens not to delay
// looks early). With fewer than kSteadyAfterSamples latencies the spread is
// not known: only an answer in less than kFewSamplesShare of the floor is too
// soon. A drive whose latencies spread widely thus has no soonest answer:
// timing cannot tell its answers from another device's. Checked once
// kTooSoonAfterSamples latencies are proven.
inline constexpr int kTooSoonAfterSamples = 2;
inline constexpr int kSteadyAfterSamples = 4;
inline constexpr int kFloorRank = 2;
inline constexpr double kTooSoonSpreadFactor = 3.0;
inline constexpr double kTooSoonLeastMarginMs = 0.5;
inline constexpr double kTooSoonHostFactor = 4.0;
inline constexpr double kFewSamplesShare = 0.5;
// A pause longer than this between an answer and the next request is the
// link's own (a quiet point, a monitor period), not the host's delay.
inline constexpr double kHostDelayAtMostMs = 5.0;
// A floor below this is the host's scheduling, not the drive's answering:
// answers then come at any time. On a pseudo-terminal the drive is a program
// on this host, which a loaded host (or a sanitizer) slows down alike for
// many answers: an answer there is judged only from a floor of
// kTooSoonLeastFloorPtyMs (a drive that takes its time on purpose), once
// kSteadyAfterSamples latencies are proven, and is too soon only in less than
// kFewSamplesShare of the floor.
inline constexpr double kTooSoonLeastFloorMs = 1.0;
inline constexpr double kTooSoonLeastFloorPtyMs = 5.0;

constexpr double SoonestAnswerMs(double floorMs, double medianMs, double hostDelayMs, int samples)
{
    const double margin = std::max(
        {kTooSoonLeastMarginMs, kTooSoonSpreadFactor * (medianMs - floorMs), kTooSoonHostFactor * hostDelayMs});
    const double soonest = floorMs - margin;
    return samples >= kSteadyAfterSamples ? soonest : std::min(soonest, kFewSamplesShare * floorMs);
}

// Until the latencies are known an extra answer followed by a lost one could
// pass unseen in a long burst: a burst then holds at most as many answers as
// latencies are proven, and never less than two (the link check and a
// command's first read go out together).
inline constexpr int kLeastBurstRoom = 2;
constexpr int BurstRoom(int provenLatencies)
{
    return provenLatencies >= kSteadyAfterSamples ? 1 << 30 : std::max(kLeastBurstRoom, provenLatencies);
}

// On a real wire (not a pseudo-terminal) an answer cannot end before the
// request and the answer crossed the line, 10 bits a character; this share
// of that time leaves room for the clock.
inline constexpr double kWireBoundShare = 0.9;

constexpr double QuietWindowMs(double longestLatencyMs, double answerWireMs, double timeoutMs)
{
    return std::min(timeoutMs, kQuietLatencyFactor * longestLatencyMs + answerWireMs);
}

}  // namespace LinkPolicy
