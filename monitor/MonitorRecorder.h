#pragma once
// Records a running monitor to a CSV file, every tick: a header "time",
// "time_ms" and one column per channel that has a signal ("CN1 Real Pos"),
// then one row per tick that read the drive, with the wall-clock time (ISO
// 8601, local, with its offset) and the milliseconds since the recording
// began. Each row goes to the file (one write, no buffer of ours) as soon as
// its samples are in, or at the next tick with the missing cells empty, so a
// program killed later leaves every earlier tick in the file. A tick with no
// sample at all by then counts as lost, as one the busy line skipped. Qt-free.
#include "monitor/RecordFile.h"
#include "monitor/SignalCatalog.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class CMonitorRecorder {
public:
    using WallClock = std::chrono::system_clock;

    CMonitorRecorder() = default;
    ~CMonitorRecorder();
    CMonitorRecorder(const CMonitorRecorder&) = delete;
    CMonitorRecorder& operator=(const CMonitorRecorder&) = delete;

    // Creates (or empties) `path` and writes the header for the channels'
    // signals and labels as they stand; a channel on "None" gets no column.
    // False with `error` set when the file cannot be written.
    bool Start(const std::string& path, const std::array<int, 4>& channelSignals,
               const std::array<std::string, 4>& labels, int periodMs, int64_t nowMs, std::string& error);
    bool Recording() const { return m_nFd >= 0; }
    const std::string& Path() const { return m_strPath; }

    // A tick that queues the reads of `channelSignals` at `nowMs` (a steady
    // clock): the previous row is written if still open, and a new one begins.
    void Tick(const std::array<int, 4>& channelSignals, int64_t nowMs, WallClock::time_point wall);
    // A tick that found the line still busy: no row.
    void LostTick()
    {
        if (Recording())
            ++m_nLost;
    }
    // A sample of `signal`; LeftOut for one that could not be formed (its cells stay empty).
    void Sample(int signal, int32_t value);
    void LeftOut(int signal);

    struct Summary {
        std::string path;
        long long rows = 0;
        long long lostTicks = 0;
        int64_t elapsedMs = 0;
        int periodMs = 0;
        std::string error;  // why the file could not be written, "" when it could
    };
    // Writes the open row and closes the file.
    Summary Stop(int64_t nowMs);
    // Whether a write failed; the recording has then stopped (Stop still reports).
    bool Failed() const { return !m_strError.empty(); }

private:
    struct Cell {
        int signal;
        bool awaited = false;  // read in this tick, not yet answered
        bool filled = false;
        int32_t value = 0;
    };
    void WriteRow();
    bool WriteAll(const std::string& text);
    void Fail(int error);

    int m_nFd = -1;
    off_t m_nEnd = 0;  // where the last whole row ends
    std::string m_strPath;
    std::string m_strError;
    std::vector<Cell> m_cells;
    bool m_bRowOpen = false;
    std::string m_strRowStart;  // "time,time_ms" of the open row
    int64_t m_nStartMs = 0;
    int m_nPeriodMs = 0;
    long long m_nRows = 0;
    long long m_nLost = 0;
};

// The line for "Msg Log:": rows and file, and when ticks were lost, how many
// and the rate achieved against the period's.
std::string RecordingReport(const CMonitorRecorder::Summary& s);
