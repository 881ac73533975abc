/*
 * Keeps latencies in two stages: Add puts them in the open burst, and Prove moves them into a ring
 * of the last kLatencySamples, while DropBurst discards them. The longest latency looks at both
 * stages; the floor, the median and the burst room use the ring alone. Host delays have a ring of
 * their own, filled without proof.
 */
#include "link/AnswerTiming.h"

#include <algorithm>

namespace {

// `rank` counts from 0 and is clamped to the values present. The vector is taken by value because
// nth_element reorders it.
double Ranked(std::vector<double> v, int rank)
{
    if (v.empty())
        return 0.0;
    rank = std::clamp(rank, 0, static_cast<int>(v.size()) - 1);
    std::nth_element(v.begin(), v.begin() + rank, v.end());
    return v[static_cast<size_t>(rank)];
}

}  // namespace

void CAnswerTiming::Clear()
{
    // The old values stay in the arrays; a count of 0 keeps them from being read.
    m_nNext = 0;
    m_nCount = 0;
    m_burst.clear();
    m_nHostNext = 0;
    m_nHostCount = 0;
}

void CAnswerTiming::Add(double latencyMs)
{
    m_burst.push_back(std::max(0.0, latencyMs));
}

void CAnswerTiming::Prove()
{
    for (double latency : m_burst) {
        m_dLatency[m_nNext] = latency;
        // Once the ring is full, the next latency overwrites the oldest.
        m_nNext = (m_nNext + 1) % LinkPolicy::kLatencySamples;
        m_nCount = std::min(m_nCount + 1, LinkPolicy::kLatencySamples);
    }
    m_burst.clear();
}

void CAnswerTiming::DropBurst()
{
    m_burst.clear();
}

void CAnswerTiming::AddHostDelay(double delayMs)
{
    m_dHostDelay[m_nHostNext] = std::max(0.0, delayMs);
    m_nHostNext = (m_nHostNext + 1) % LinkPolicy::kLatencySamples;
    m_nHostCount = std::min(m_nHostCount + 1, LinkPolicy::kLatencySamples);
}

double CAnswerTiming::LongestMs() const
{
    double longest = m_nCount ? *std::max_element(m_dLatency, m_dLatency + m_nCount) : 0.0;
    for (double latency : m_burst)
        longest = std::max(longest, latency);
    return longest;
}

std::vector<double> CAnswerTiming::Basis() const
{
    // Slots fill from 0, so the first m_nCount are valid before and after the ring wraps; their
    // order in time is lost.
    return std::vector<double>(m_dLatency, m_dLatency + m_nCount);
}

double CAnswerTiming::FloorMs() const
{
    // With few samples the smallest serves as the floor; later a higher rank can keep single low
    // outliers from setting it.
    return Ranked(Basis(), m_nCount >= LinkPolicy::kSteadyAfterSamples ? LinkPolicy::kFloorRank - 1 : 0);
}

double CAnswerTiming::MedianMs() const
{
    // For an even count this is the upper middle value: 2, 3, 5, 9 gives 5.
    return Ranked(Basis(), m_nCount / 2);
}

double CAnswerTiming::QuietWindowMs(double answerWireMs, double timeoutMs) const
{
    // Burst samples count here, so the first answer already ends the full time-out wait.
    if (Samples() == 0)
        return timeoutMs;
    return LinkPolicy::QuietWindowMs(LongestMs(), answerWireMs, timeoutMs);
}

double CAnswerTiming::SoonestMs(double wireBoundMs, bool wire) const
{
    // Each path returns at least wireBoundMs; timing can only raise that bound.
    if (m_nCount < (wire ? LinkPolicy::kTooSoonAfterSamples : LinkPolicy::kSteadyAfterSamples))
        return wireBoundMs;
    const double floor = FloorMs();
    if (floor < (wire ? LinkPolicy::kTooSoonLeastFloorMs : LinkPolicy::kTooSoonLeastFloorPtyMs))
        return wireBoundMs;
    if (!wire)
        return std::max(wireBoundMs, LinkPolicy::kFewSamplesShare * floor);
    const double hostDelay = m_nHostCount ? *std::max_element(m_dHostDelay, m_dHostDelay + m_nHostCount) : 0.0;
    return std::max(wireBoundMs, LinkPolicy::SoonestAnswerMs(floor, MedianMs(), hostDelay, m_nCount));
}

int CAnswerTiming::BurstRoom() const
{
    return LinkPolicy::BurstRoom(m_nCount);
}
