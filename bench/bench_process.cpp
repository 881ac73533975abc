// Whole-process timings: `ardelctl sweep` and `ardelctl read 1` beside a
// libmodbus program doing the same (the link check ardelctl makes first,
// then the command's reads), each started as its own process on the same
// pseudo-terminal with the simulated drive, paced and unpaced. The two take
// turns run by run, the one that starts alternating.
//   bench_process [RUNS]    (default 15 runs of each; medians and ranges)
#include "link/DriveRegisters.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <utility>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// Runs the command with its output thrown away; its wall time in ms, < 0 on failure.
double TimeRun(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

struct Figures {
    double median = 0, min = 0, max = 0;
    int failures = 0;
};

Figures Summarize(std::vector<double> times, int failures)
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

// Runs `a` and `b` in turns, `runs` times each.
std::pair<Figures, Figures> MeasureInTurns(const std::vector<std::string>& a, const std::vector<std::string>& b,
                                           int runs)
{
    std::vector<double> times[2];
    int failures[2] = {};
    const std::vector<std::string>* commands[2] = {&a, &b};
    for (int r = 0; r < runs; ++r) {
        for (int k = 0; k < 2; ++k) {
            const int which = (r % 2 == 0) ? k : 1 - k;
            const double ms = TimeRun(*commands[which]);
            if (ms < 0)
                ++failures[which];
            else
                times[which].push_back(ms);
        }
    }
    return {Summarize(times[0], failures[0]), Summarize(times[1], failures[1])};
}

std::string Range(const Figures& f)
{
    char text[96];
    std::snprintf(text, sizeof text, "%8.1f (%6.1f-%6.1f)%s", f.median, f.min, f.max, f.failures ? " FAILED" : "");
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    std::printf("Whole process, wall time in ms: median (min-max) of %d runs, same pseudo-terminal\n", runs);
    std::printf("%-18s %-8s %26s %26s %9s\n", "line", "command", "ardelctl", "libmodbus", "time o/l");
    for (int baud : {0, 57600, 115200}) {
        SimDrive drive;
        SimDriveServer server(drive);
        const std::string pty = server.OpenPty();
        server.SetWirePacing(baud);
        server.Start();
        const std::string rate = std::to_string(baud ? baud : 115200);
        const std::string line = baud ? "paced at " + rate : "pty, unpaced";
        struct Command {
            const char* name;
            std::vector<std::string> ours;
            std::vector<std::string> peer;
        } commands[] = {
            {"sweep", {ARDELCTL_PATH, "--baud", rate, "--port", pty, "sweep"}, {PEER_PATH, pty, rate, "sweep"}},
            {"read 1", {ARDELCTL_PATH, "--baud", rate, "--port", pty, "read", "1"}, {PEER_PATH, pty, rate, "read", "1"}},
        };
        for (const Command& c : commands) {
            const auto [ours, peer] = MeasureInTurns(c.ours, c.peer, runs);
            std::printf("%-18s %-8s %26s %26s %9.2f\n", line.c_str(), c.name, Range(ours).c_str(), Range(peer).c_str(),
                        peer.median > 0 ? ours.median / peer.median : 0.0);
        }
        server.Stop();
    }
    std::printf(
        "time o/l = ardelctl's median time / libmodbus's: below 1, ardelctl took less time.\n"
        "Both check the link first (a read of register %d), then do the command's reads.\n",
        kRegLinkCheck);
    return 0;
}
