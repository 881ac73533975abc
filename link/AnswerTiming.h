#pragma once
// What the drive's latencies (from a send to its answer's last byte, for
// requests sent once) say: the quiet window that proves a burst, the soonest
// an answer can come, and how long a burst may grow while they say little.
//
// A burst's latencies are provisional with its answers: an extra answer taken
// in it is a sample too, and would lower the floor for the shifted answers
// behind it. They count as proven once the burst is committed (Prove) and go
// with it when it is dropped (DropBurst).
#include "link/LinkPolicy.h"

#include <vector>

class CAnswerTiming {
public:
    void Clear();
    void Add(double latencyMs);
    void Prove();
    void DropBurst();
    // How late this host ran the link once an answer was in: from an answer
    // taken to the next request sent right after it. The latencies carry such
    // delays too, so while they are large timing says nothing.
    void AddHostDelay(double delayMs);

    int Samples() const { return ProvenCount() + static_cast<int>(m_burst.size()); }
    int ProvenCount() const { return m_nCount; }
    // Of every latency, the burst's too: a slow answer widens the window at once.
    double LongestMs() const;
    // The drive's floor and median, of the proven latencies (see
    // LinkPolicy::SoonestAnswerMs).
    double FloorMs() const;
    double MedianMs() const;

    // The quiet window after a burst's last send: twice the longest latency
    // seen and an answer's wire time, within the time-out; the whole time-out
    // before any latency was seen.
    double QuietWindowMs(double answerWireMs, double timeoutMs) const;
    // An answer ending sooner than this after its request is not its answer:
    // `wireBoundMs` (0 where the line has no wire time), or, once enough
    // latencies were proven, what LinkPolicy::SoonestAnswerMs makes of them;
    // `wire`: a real line, not a pseudo-terminal.
    double SoonestMs(double wireBoundMs, bool wire = true) const;
    // The answers a burst may hold before its quiet point (see
    // LinkPolicy::BurstRoom).
    int BurstRoom() const;

private:
    // The proven latencies, which the floor and the median are taken from.
    std::vector<double> Basis() const;

    double m_dLatency[LinkPolicy::kLatencySamples] = {};  // proven
    int m_nNext = 0;
    int m_nCount = 0;
    std::vector<double> m_burst;
    double m_dHostDelay[LinkPolicy::kLatencySamples] = {};
    int m_nHostNext = 0;
    int m_nHostCount = 0;
};
