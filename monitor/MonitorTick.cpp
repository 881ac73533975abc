/*
 * Tracks which register addresses a tick still waits for and holds each channel's statistics until
 * TakeRows hands them over. Expect must mark the addresses before Answered can tell when the last
 * one is in.
 */
#include "monitor/MonitorTick.h"

void CMonitorTick::Expect(int address)
{
    if (IsRegisterAddress(address))
        m_awaited.set(static_cast<size_t>(address));
}

bool CMonitorTick::Answered(int address)
{
    if (IsRegisterAddress(address))
        m_awaited.reset(static_cast<size_t>(address));
    return m_awaited.none();
}

void CMonitorTick::Take(const SampleStatistics& stats, const int (&channelSignal)[4])
{
    for (size_t c = 0; c < 4; ++c) {
        const monitor::RowUpdate update = monitor::StatisticsRowFor(channelSignal[c], stats.signal);
        if (update == monitor::RowUpdate::Keep)
            continue;
        m_rows[c] = {update, stats.max[c], stats.min[c], stats.average[c]};
    }
}

CMonitorTick::Rows CMonitorTick::TakeRows()
{
    const Rows rows = m_rows;
    // Emptied along with the awaited set, so nothing carries over into the next tick.
    m_rows = {};
    m_awaited.reset();
    return rows;
}

void CMonitorTick::Clear()
{
    m_rows = {};
    m_awaited.reset();
}
