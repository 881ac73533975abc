#include "monitor/RecordFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

std::string IsoLocalTime(std::chrono::system_clock::time_point t)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    // Rounds down for times before 1970 too: -1 ms becomes second -1 and 999 ms.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
    const int milli = static_cast<int>(((ms % 1000) + 1000) % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = local.tm_gmtoff / 60;  // minutes east of UTC
    char text[64];
    // The sign is printed apart from the absolute parts, so an offset of -210 minutes reads
    // -03:30.
    std::snprintf(text, sizeof text, "%s.%03d%c%02ld:%02ld", date, milli, offset < 0 ? '-' : '+',
                  std::labs(offset) / 60, std::labs(offset) % 60);
    return text;
}

int WriteWhole(int fd, off_t& end, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            // What went of `text` is a torn row: gone again. A device or a pipe
            // cannot be cut back; it keeps what it took.
            if (done > 0 && ::ftruncate(fd, end) == 0)
                ::lseek(fd, end, SEEK_SET);
            return error;
        }
        done += static_cast<size_t>(n);
    }
    end += static_cast<off_t>(text.size());
    return 0;
}
