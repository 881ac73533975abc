#include "monitor/SampleHistory.h"

#include <algorithm>

CSampleHistory::CSampleHistory(size_t capacity)
    // Not cleared: only the entries appended are ever read, and a ring left
    // untouched costs neither the time to clear it nor its memory (1.1 MB at
    // the default size) until monitoring fills it.
    : m_nCapacity(std::max<size_t>(capacity, 1)), m_pRing(std::make_unique_for_overwrite<Entry[]>(m_nCapacity))
{
}

void CSampleHistory::Clear()
{
    m_nFirst = 0;
    m_nEnd = 0;
    m_nSize = 0;
    m_nAppended = 0;
    ++m_nClears;
}

CSampleHistory::Series CSampleHistory::SeriesOf(int signal) const
{
    Series series;
    for (size_t i = 0; i < m_nSize; ++i) {
        const Entry& e = At(i);
        if (e.signal != signal)
            continue;
        series.timeMs.push_back(e.timeMs);
        series.value.push_back(e.value);
    }
    return series;
}

void CHistorySeries::Restart(const CSampleHistory& history)
{
    m_series.timeMs.clear();
    m_series.value.clear();
    m_place.clear();
    m_nRead = 0;
    m_nClears = history.Clears();
}

void CHistorySeries::Update(const CSampleHistory& history)
{
    if (history.Clears() != m_nClears || history.Appended() < m_nRead)
        Restart(history);
    const uint64_t firstKept = history.FirstKept();
    // The oldest samples the ring has dropped since.
    const auto kept = std::lower_bound(m_place.begin(), m_place.end(), firstKept) - m_place.begin();
    if (kept > 0) {
        m_series.timeMs.erase(m_series.timeMs.begin(), m_series.timeMs.begin() + kept);
        m_series.value.erase(m_series.value.begin(), m_series.value.begin() + kept);
        m_place.erase(m_place.begin(), m_place.begin() + kept);
    }
    const uint64_t end = history.Appended();
    for (uint64_t place = std::max(m_nRead, firstKept); place < end; ++place) {
        const CSampleHistory::Entry& e = history.At(static_cast<size_t>(place - firstKept));
        if (e.signal != m_nSignal)
            continue;
        m_series.timeMs.push_back(e.timeMs);
        m_series.value.push_back(e.value);
        m_place.push_back(place);
    }
    m_nRead = end;
}
