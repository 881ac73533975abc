#pragma once
// What the whole-process benchmarks share: a program run as a child with its
// output thrown away, ways of working timed in turns (each round starting
// one later, so that the machine's load falls on each alike), and the
// median and range of their times.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

struct Figures {
    double median = 0, min = 0, max = 0;
    int failures = 0;
};

inline Figures Summarize(std::vector<double> times, int failures = 0)
{
    Figures f;
    f.failures = failures;
    if (times.empty())
        return f;
    std::sort(times.begin(), times.end());
    f.median = times[times.size() / 2];
    f.min = times.front();
    f.max = times.back();
    return f;
}

// "  12.3 (  10.1-  15.0)", with " FAILED" where a run failed.
inline std::string Range(const Figures& f, int width = 6)
{
    char text[112];
    std::snprintf(text, sizeof text, "%8.1f (%*.1f-%*.1f)%s", f.median, width, f.min, width, f.max,
                  f.failures ? " FAILED" : "");
    return text;
}

// Runs `args` with standard input from `input` and standard output thrown
// away; true when it exited with 0.
inline bool RunQuietly(const std::vector<std::string>& args, const std::string& input = "/dev/null")
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!spawned)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Wall time of `work` in ms; < 0 when it failed.
inline double TimeMs(const std::function<bool()>& work)
{
    const auto t0 = std::chrono::steady_clock::now();
    if (!work())
        return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Times `count` ways `runs` times each, in turns: `time(k)` is way k's time in
// ms, < 0 when it failed.
inline std::vector<Figures> MeasureInTurns(size_t count, int runs, const std::function<double(size_t)>& time)
{
    std::vector<std::vector<double>> times(count);
    std::vector<int> failures(count, 0);
    for (int r = 0; r < runs; ++r) {
        for (size_t k = 0; k < count; ++k) {
            const size_t which = (k + static_cast<size_t>(r)) % count;
            const double ms = time(which);
            if (ms < 0)
                ++failures[which];
            else
                times[which].push_back(ms);
        }
    }
    std::vector<Figures> figures;
    for (size_t k = 0; k < count; ++k)
        figures.push_back(Summarize(times[k], failures[k]));
    return figures;
}

// mbpoll, where it is installed; empty otherwise.
inline std::string FindMbpoll()
{
    for (const char* dir : {"/usr/bin", "/usr/local/bin"}) {
        const std::string path = std::string(dir) + "/mbpoll";
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

}  // namespace bench
