/*
 * Collects the answers of one tick into a row and writes it once no cell is awaited. Start fixes
 * the columns, Tick opens a row, and Sample and LeftOut settle its cells; a row still open at the
 * next Tick is written as it stands. An open descriptor is what marks a recording as running, so a
 * failed write closes it and later calls do nothing until Stop hands over the counts and the
 * error.
 */
#include "monitor/MonitorRecorder.h"

#include "monitor/CurveCsv.h"
#include "platform/core/ErrnoText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

CMonitorRecorder::~CMonitorRecorder()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
}

bool CMonitorRecorder::Start(const std::string& path, const std::array<int, 4>& channelSignals,
                             const std::array<std::string, 4>& labels, int periodMs, int64_t nowMs, std::string& error)
{
    // A recording still running is closed here without a summary, and its open row is dropped.
    if (m_nFd >= 0)
        ::close(m_nFd);
    m_strError.clear();
    m_cells.clear();
    m_bRowOpen = false;
    m_nRows = 0;
    m_nLost = 0;
    m_nFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_nFd < 0) {
        error = ErrnoText(errno);
        return false;
    }
    m_nEnd = 0;
    m_strPath = path;
    m_nStartMs = nowMs;
    m_nPeriodMs = periodMs;
    std::string header = "time,time_ms";
    for (size_t c = 0; c < channelSignals.size(); ++c) {
        if (channelSignals[c] == static_cast<int>(MonitorSignal::None))
            continue;
        // Cells are added in the same order as the header's names, which is what keeps values
        // under their columns.
        m_cells.push_back(Cell{channelSignals[c]});
        header += "," + CsvField("CN" + std::to_string(c + 1) + " " + labels[c]);
    }
    if (!WriteAll(header + "\n")) {
        error = m_strError;
        return false;
    }
    return true;
}

void CMonitorRecorder::Tick(const std::array<int, 4>& channelSignals, int64_t nowMs, WallClock::time_point wall)
{
    if (!Recording())
        return;
    if (m_bRowOpen)
        WriteRow();
    // Checked again because writing the previous row may have failed and closed the file.
    if (!Recording())
        return;
    for (Cell& cell : m_cells) {
        cell.filled = false;
        // Columns stay as they were at Start. If no channel shows a column's signal any more, its
        // cell is not waited for and stays empty.
        cell.awaited = std::find(channelSignals.begin(), channelSignals.end(), cell.signal) != channelSignals.end();
    }
    m_strRowStart = IsoLocalTime(wall) + "," + std::to_string(nowMs - m_nStartMs);
    m_bRowOpen = true;
}

void CMonitorRecorder::Sample(int signal, int32_t value)
{
    if (!m_bRowOpen)
        return;
    bool open = false;
    for (Cell& cell : m_cells) {
        // One sample fills every column with its signal; a second one in the same tick is ignored,
        // as the cell is no longer awaited.
        if (cell.signal == signal && cell.awaited) {
            cell.awaited = false;
            cell.filled = true;
            cell.value = value;
        }
        open = open || cell.awaited;
    }
    if (!open)
        WriteRow();
}

void CMonitorRecorder::LeftOut(int signal)
{
    if (!m_bRowOpen)
        return;
    bool open = false;
    for (Cell& cell : m_cells) {
        // Settles the cell without filling it, so the other channels' row need not wait for the
        // next tick.
        if (cell.signal == signal)
            cell.awaited = false;
        open = open || cell.awaited;
    }
    if (!open)
        WriteRow();
}

void CMonitorRecorder::WriteRow()
{
    m_bRowOpen = false;
    // No answer at all before the next tick or the stop: a lost tick, not a row.
    if (std::none_of(m_cells.begin(), m_cells.end(), [](const Cell& c) { return c.filled; })) {
        ++m_nLost;
        return;
    }
    std::string row = m_strRowStart;
    // An empty cell still writes its comma: 12 followed by a missing value gives ",12,".
    for (const Cell& cell : m_cells)
        row += cell.filled ? "," + std::to_string(cell.value) : std::string(",");
    if (WriteAll(row + "\n"))
        ++m_nRows;
}

bool CMonitorRecorder::WriteAll(const std::string& text)
{
    if (const int error = WriteWhole(m_nFd, m_nEnd, text)) {
        Fail(error);
        return false;
    }
    return true;
}

void CMonitorRecorder::Fail(int error)
{
    m_strError = ErrnoText(error);
    ::close(m_nFd);
    // Stops Recording() and keeps the descriptor from being closed twice. m_strError stays set, so
    // Failed() holds until Stop or the next Start.
    m_nFd = -1;
    m_bRowOpen = false;
}

CMonitorRecorder::Summary CMonitorRecorder::Stop(int64_t nowMs)
{
    // A tick whose answers had not begun when the recording ended is neither
    // a row nor lost: the line was not too slow, the user stopped.
    if (m_bRowOpen && Recording() &&
        std::any_of(m_cells.begin(), m_cells.end(), [](const Cell& c) { return c.filled; }))
        WriteRow();
    Summary s;
    s.path = m_strPath;
    s.rows = m_nRows;
    s.lostTicks = m_nLost;
    s.elapsedMs = nowMs - m_nStartMs;
    s.periodMs = m_nPeriodMs;
    s.error = m_strError;
    m_strError.clear();
    // Closing can itself report a write error; an earlier error takes precedence.
    if (m_nFd >= 0 && ::close(m_nFd) != 0 && s.error.empty())
        s.error = ErrnoText(errno);
    m_nFd = -1;
    m_bRowOpen = false;
    return s;
}

std::string RecordingReport(const CMonitorRecorder::Summary& s)
{
    char text[512];
    std::string report = "Recorded " + std::to_string(s.rows) + (s.rows == 1 ? " row" : " rows") + " to " + s.path;
    if (!s.error.empty())
        report += ", then the file could not be written (" + s.error + "): the recording stopped there";
    if (s.lostTicks > 0 && s.periodMs > 0) {
        // At least 1 ms, so that the rate never divides by zero.
        const double seconds = static_cast<double>(std::max<int64_t>(s.elapsedMs, 1)) / 1000.0;
        const double achieved = static_cast<double>(s.rows) / seconds;
        const double asked = 1000.0 / s.periodMs;
        std::snprintf(text, sizeof text, "; the line could not keep %d ms: lost %lld of %lld ticks", s.periodMs,
                      s.lostTicks, s.lostTicks + s.rows);
        report += text;
        // The rates with as many decimals as it takes to tell them apart; a
        // loss too small to show in them leaves them out.
        for (int decimals = 1; decimals <= 3; ++decimals) {
            // 98 rows in 10 s at 100 ms read "9.8 rows/s instead of 10.0"; 999 rows in 100 s need
            // a second decimal, 9.99 against 10.00.
            char mine[64], theirs[64];
            std::snprintf(mine, sizeof mine, "%.*f", decimals, achieved);
            std::snprintf(theirs, sizeof theirs, "%.*f", decimals, asked);
            if (std::strcmp(mine, theirs) != 0) {
                report += std::string(", ") + mine + " rows/s instead of " + theirs;
                break;
            }
        }
    }
    return report;
}
