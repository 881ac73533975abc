#pragma once
// Runs a save in a forked child under a file size limit (SIGXFSZ ignored, as
// the programs do): a write past the limit then fails as on a full disk. The
// child's message boxes and whether the save said it succeeded come back.
#include "GuiTestSupport.h"

#include <functional>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace guitest {

struct LimitedSave {
    bool ran = false;        // the child ended by itself and reported
    bool succeeded = false;  // what the save returned
    std::string boxes;       // the texts of its message boxes, one a line
};

inline LimitedSave UnderFileSizeLimit(rlim_t bytes, const std::function<bool()>& save)
{
    LimitedSave result;
    int said[2];
    if (::pipe(said) != 0)
        return result;
    const pid_t child = ::fork();
    if (child < 0)
        return result;
    if (child == 0) {
        ::close(said[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        std::string report;
        {
            MessageBoxRecorder boxes;
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = bytes;
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(2);
            report = save() ? "1" : "0";
            for (const std::string& text : boxes.Texts())
                report += text + "\n";
        }
        size_t done = 0;
        while (done < report.size()) {
            const ssize_t n = ::write(said[1], report.data() + done, report.size() - done);
            if (n <= 0)
                ::_exit(3);
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(said[1]);
    std::string report;
    char buf[4096];
    for (ssize_t n; (n = ::read(said[0], buf, sizeof buf)) > 0;)
        report.append(buf, static_cast<size_t>(n));
    ::close(said[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.empty())
        return result;
    result.ran = true;
    result.succeeded = report[0] == '1';
    result.boxes = report.substr(1);
    return result;
}

}  // namespace guitest
