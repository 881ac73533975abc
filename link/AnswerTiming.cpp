#include "link/AnswerTiming.h"

#include <algorithm>

void CAnswerTiming::Clear()
{
    m_nNext = 0;
    m_nCount = 0;
    m_nHostNext = 0;
    m_nHostCount = 0;
}

void CAnswerTiming::AddHostDelay(double delayMs)
{
    m_dHostDelay[m_nHostNext] = std::max(0.0, delayMs);
    m_nHostNext = (m_nHostNext + 1) % LinkPolicy::kLatencySamples;
    m_nHostCount = std::min(m_nHostCount + 1, LinkPolicy::kLatencySamples);
}

void CAnswerTiming::Add(double latencyMs)
{
    m_dLatency[m_nNext] = std::max(0.0, latencyMs);
    m_nNext = (m_nNext + 1) % LinkPolicy::kLatencySamples;
    m_nCount = std::min(m_nCount + 1, LinkPolicy::kLatencySamples);
}

double CAnswerTiming::LongestMs() const
{
    return m_nCount ? *std::max_element(m_dLatency, m_dLatency + m_nCount) : 0.0;
}

double CAnswerTiming::RankedMs(int rank) const
{
    if (m_nCount == 0)
        return 0.0;
    double sorted[LinkPolicy::kLatencySamples];
    std::copy(m_dLatency, m_dLatency + m_nCount, sorted);
    rank = std::clamp(rank, 0, m_nCount - 1);
    std::nth_element(sorted, sorted + rank, sorted + m_nCount);
    return sorted[rank];
}

double CAnswerTiming::FloorMs() const
{
    return RankedMs(LinkPolicy::kFloorRank - 1);
}

double CAnswerTiming::MedianMs() const
{
    return RankedMs(m_nCount / 2);
}

double CAnswerTiming::QuietWindowMs(double answerWireMs, double timeoutMs) const
{
    if (m_nCount == 0)
        return timeoutMs;
    return LinkPolicy::QuietWindowMs(LongestMs(), answerWireMs, timeoutMs);
}

double CAnswerTiming::SoonestMs(double wireBoundMs) const
{
    double soonest = wireBoundMs;
    const double floor = FloorMs();
    if (m_nCount >= LinkPolicy::kTooSoonAfterSamples && floor >= LinkPolicy::kTooSoonLeastFloorMs)
        soonest = std::max(soonest, LinkPolicy::SoonestAnswerMs(
                                        floor, MedianMs(),
                                        m_nHostCount ? *std::max_element(m_dHostDelay, m_dHostDelay + m_nHostCount)
                                                     : 0.0));
    return soonest;
}
