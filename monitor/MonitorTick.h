#pragma once
// One monitor tick as the window shows it: the registers the tick asked for
// and still awaits, and the statistics rows its samples left, so that each
// row is written and the plot painted once, after the tick's last answer,
// with what writing and painting at every sample would have left. Qt-free.
#include "link/DriveRegisters.h"
#include "monitor/MonitorSettings.h"
#include "monitor/SampleBuffers.h"

#include <array>
#include <bitset>
#include <cstdint>

class CMonitorTick {
public:
    struct Row {
        monitor::RowUpdate update = monitor::RowUpdate::Keep;
        int32_t max = 0, min = 0, average = 0;
    };
    using Rows = std::array<Row, 4>;

    // A new tick awaits `address` (a register read twice is awaited once).
    void Expect(int address);
    // The answer of `address` came: true when the tick awaits nothing more,
    // also for an answer no tick asked for.
    bool Answered(int address);
    // The tick awaits an answer: until then the next tick is lost, not begun.
    bool Awaiting() const { return m_awaited.any(); }
    // No register awaited and no row pending: a new run of the monitor.
    void Clear();
    // The rows a sample of `stats.signal` writes, the channels showing `channelSignal`.
    void Take(const SampleStatistics& stats, const int (&channelSignal)[4]);
    // The rows to write, each as the tick's last sample for it left it; then
    // no row is pending and no register awaited.
    Rows TakeRows();

private:
    std::bitset<kRegisterCount> m_awaited;
    Rows m_rows{};
};
