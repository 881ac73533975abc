#pragma once
// What the drive's latencies (from a send to its answer's last byte, for
// requests sent once) say: the quiet window that proves a burst, and the
// soonest an answer can come.
#include "link/LinkPolicy.h"

class CAnswerTiming {
public:
    void Clear();
    void Add(double latencyMs);
    // How late this host ran the link once an answer was in: from an answer
    // taken to the next request sent right after it. The latencies carry such
    // delays too, so while they are large timing says nothing.
    void AddHostDelay(double delayMs);
    int Samples() const { return m_nCount; }
    double LongestMs() const;
    // The drive's floor: the second shortest latency seen, so that one answer
    // that came early (another device's, a copy) does not lower it.
    double FloorMs() const;
    double MedianMs() const;

    // The quiet window after a burst's last send: twice the longest latency
    // seen and an answer's wire time, within the time-out; the whole time-out
    // before any latency was seen.
    double QuietWindowMs(double answerWireMs, double timeoutMs) const;
    // An answer ending sooner than this after its request is not its answer:
    // `wireBoundMs` (0 where the line has no wire time), or, once enough
    // latencies were seen, what LinkPolicy::SoonestAnswerMs makes of them.
    double SoonestMs(double wireBoundMs) const;

private:
    double RankedMs(int rank) const;  // 0: the shortest

    double m_dLatency[LinkPolicy::kLatencySamples] = {};
    int m_nNext = 0;
    int m_nCount = 0;
    double m_dHostDelay[LinkPolicy::kLatencySamples] = {};
    int m_nHostNext = 0;
    int m_nHostCount = 0;
};
