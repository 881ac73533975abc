#include "cli/MonitorRecording.h"

#include "monitor/CurveCsv.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

CMonitorRecording::~CMonitorRecording()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CMonitorRecording::Create(const std::string& path, bool replace, std::string& why)
{
    m_path = path;
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (m_fd >= 0) {
        m_bCreated = true;
        return true;
    }
    if (errno == EEXIST && replace)
        m_fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (m_fd >= 0)
        return true;
    why = path + (errno == EEXIST ? ": exists (--force replaces it)"
                                  : ": cannot be written (" + std::string(std::strerror(errno)) + ")");
    return false;
}

void CMonitorRecording::Discard()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    if (m_bCreated && !m_bWritten)
        ::unlink(m_path.c_str());
}

bool CMonitorRecording::WriteAll(const std::string& text, std::string& why)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            why = m_path + ": cannot be written (" + std::strerror(n < 0 ? errno : ENOSPC) + ")";
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool CMonitorRecording::WriteHeader(const std::vector<std::string>& names, std::string& why)
{
    if (m_fd < 0 || ::ftruncate(m_fd, 0) != 0) {
        why = m_path + ": cannot be written (" + std::strerror(m_fd < 0 ? EBADF : errno) + ")";
        return false;
    }
    m_bWritten = true;
    std::string header = "time,time_ms";
    for (const std::string& name : names)
        header += "," + CsvField(name);
    return WriteAll(header + "\n", why);
}

bool CMonitorRecording::WriteRow(std::chrono::system_clock::time_point at, long long ms, const std::string& cells,
                                 std::string& why)
{
    return WriteAll(IsoTime(at) + "," + std::to_string(ms) + "," + cells + "\n", why);
}

std::string IsoTime(std::chrono::system_clock::time_point at)
{
    const auto sinceEpoch = at.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds).count();
    const std::time_t t = static_cast<std::time_t>(seconds.count());
    std::tm local{};
    ::localtime_r(&t, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    char zone[8];
    std::strftime(zone, sizeof zone, "%z", &local);  // +0100
    char out[64];
    std::snprintf(out, sizeof out, "%s.%03d%.3s:%.2s", date, static_cast<int>(millis), zone, zone + 3);
    return out;
}
