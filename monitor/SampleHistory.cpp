/*
 * Keeps the samples of all signals in one ring, from which SeriesOf filters out a single signal by
 * scanning every held entry.
 */
#include "monitor/SampleHistory.h"

#include <algorithm>

CSampleHistory::CSampleHistory(size_t capacity)
    : m_nCapacity(std::max<size_t>(capacity, 1)), m_pRing(std::make_unique<Entry[]>(m_nCapacity))
{
}

void CSampleHistory::Clear()
{
    // Old entries stay in memory, but a size of zero hides them from SeriesOf.
    m_nFirst = 0;
    m_nEnd = 0;
    m_nSize = 0;
    m_nAppended = 0;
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
