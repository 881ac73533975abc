#pragma once
// Runs a shell command as a user would and takes its exit status and output.
#include <cstdio>
#include <string>
#include <sys/wait.h>

struct CommandRun {
    int status;
    std::string out;
};

// Standard error is folded into `out`.
inline CommandRun RunCommand(const std::string& command)
{
    CommandRun r{-1, {}};
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
