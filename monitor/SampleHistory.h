#pragma once
// The long record of a monitoring run: every sample the plot channels show,
// with its signal and its time in milliseconds since the run started, in one
// ring of fixed size allocated once. When the ring is full the oldest sample
// is dropped, so memory stays bounded however long the run. Qt-free.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CSampleHistory {
public:
    struct Entry {
        int64_t timeMs;
        int32_t value;
        int32_t signal;
    };

    // 30 minutes at 100 ms for four channels.
    static constexpr size_t kDefaultCapacity = 4 * 18'000;

    explicit CSampleHistory(size_t capacity = kDefaultCapacity);

    // A copy into the ring; never allocates.
    void Append(int signal, int32_t value, int64_t timeMs)
    {
        m_pRing[m_nEnd] = Entry{timeMs, value, signal};
        if (++m_nEnd == m_nCapacity)
            m_nEnd = 0;
        if (m_nSize < m_nCapacity)
            ++m_nSize;
        else
            m_nFirst = m_nEnd;  // the oldest was just overwritten
        ++m_nAppended;
    }
    void Clear();

    size_t Size() const { return m_nSize; }
    size_t Capacity() const { return m_nCapacity; }
    bool Empty() const { return m_nSize == 0; }
    // Samples appended since the last Clear, dropped ones included: a view
    // compares it to tell whether it is up to date.
    uint64_t Appended() const { return m_nAppended; }
    // The place among those appends of the oldest sample kept (At(0)).
    uint64_t FirstKept() const { return m_nAppended - m_nSize; }
    // Counts the clears, so that a view can tell a new run from the old one
    // even when the new one has as many samples already.
    uint64_t Clears() const { return m_nClears; }
    // 0 is the oldest sample kept.
    const Entry& At(size_t i) const
    {
        const size_t k = m_nFirst + i;
        return m_pRing[k < m_nCapacity ? k : k - m_nCapacity];
    }

    // The kept samples of one signal, oldest first.
    struct Series {
        std::vector<int64_t> timeMs;
        std::vector<int32_t> value;
    };
    Series SeriesOf(int signal) const;

private:
    size_t m_nCapacity;
    std::unique_ptr<Entry[]> m_pRing;
    size_t m_nFirst = 0;  // the oldest sample
    size_t m_nEnd = 0;    // where the next one goes
    size_t m_nSize = 0;
    uint64_t m_nAppended = 0;
    uint64_t m_nClears = 0;
};

// One signal's series kept up to date with a history: each Update reads only
// what was appended since the one before and drops what the ring dropped, so
// that its series equals the history's SeriesOf(signal) at a fraction of the
// cost of a rebuild.
class CHistorySeries {
public:
    explicit CHistorySeries(int signal) : m_nSignal(signal) {}

    void Update(const CSampleHistory& history);
    int Signal() const { return m_nSignal; }
    const CSampleHistory::Series& Series() const { return m_series; }

private:
    void Restart(const CSampleHistory& history);

    int m_nSignal;
    CSampleHistory::Series m_series;
    std::vector<uint64_t> m_place;  // each sample's place among the history's appends
    uint64_t m_nRead = 0;           // the appends read so far
    uint64_t m_nClears = 0;
};
