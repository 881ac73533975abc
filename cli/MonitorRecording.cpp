#include "cli/MonitorRecording.h"

#include "monitor/CurveCsv.h"
#include "monitor/RecordFile.h"
#include "params/FollowLinks.h"
#include "platform/core/ErrnoText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

CMonitorRecording::~CMonitorRecording()
{
    Discard();
}

bool CMonitorRecording::Create(const std::string& path, bool replace, std::string& why)
{
    m_path = path;
    // A symbolic link is followed as a parameter file's save follows it: the
    // file it leads to is what exists or is made, and the link stays.
    if (!FollowLinks(path, m_target, why))
        return false;
    m_fd = ::open(m_target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (m_fd >= 0) {
        m_bCreated = true;
        return true;
    }
    if (errno == EEXIST && replace)
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
    if (m_fd >= 0)
        return true;
    why =
        path + (errno == EEXIST ? ": exists (--force replaces it)" : ": cannot be written (" + ErrnoText(errno) + ")");
    return false;
}

void CMonitorRecording::Discard()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    if (m_bCreated && !m_bWritten)
        ::unlink(m_target.c_str());
}

bool CMonitorRecording::WriteAll(const std::string& text, std::string& why)
{
    // Rows go one after the other from the header on: the file's position is
    // where the last whole one ends, and where a torn one is cut back to.
    off_t end = ::lseek(m_fd, 0, SEEK_CUR);
    if (end < 0)
        end = 0;  // not a file (a pipe, a device): nothing to cut back
    if (const int error = WriteWhole(m_fd, end, text)) {
        why = m_path + ": cannot be written (" + ErrnoText(error) + ")";
        return false;
    }
    return true;
}

bool CMonitorRecording::WriteHeader(const std::vector<std::string>& names, std::string& why)
{
    if (m_fd < 0 || ::ftruncate(m_fd, 0) != 0) {
        why = m_path + ": cannot be written (" + ErrnoText(m_fd < 0 ? EBADF : errno) + ")";
        return false;
    }
    std::string header = "time,time_ms";
    for (const std::string& name : names)
        header += "," + CsvField(name);
    return WriteAll(header + "\n", why);
}

bool CMonitorRecording::WriteRow(std::chrono::system_clock::time_point at, long long ms, const std::string& cells,
                                 std::string& why)
{
    if (!WriteAll(IsoLocalTime(at) + "," + std::to_string(ms) + "," + cells + "\n", why))
        return false;
    m_bWritten = true;
    return true;
}
