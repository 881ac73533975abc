// Whole-process timings: `ardelctl sweep` and `ardelctl read 1` beside a
// libmodbus program doing the same (the link check ardelctl makes first,
// then the command's reads), each started as its own process on the same
// pseudo-terminal with the simulated drive, paced and unpaced; and, where
// mbpoll is installed, `read 1` beside `mbpoll -1` reading that one register
// (no link check). They take turns run by run, the one that starts rotating.
//   bench_process [RUNS]    (default 15 runs of each; medians and ranges)
//   bench_process --phases [RUNS]
//                           where `read 1`'s time goes in ardelctl's own process:
//                           opening the port, the link check, the read (its
//                           quiet point included), closing
#include "BenchCommandLine.h"
#include "cli/DriveSession.h"
#include "link/DriveRegisters.h"
#include "ServedDrive.h"

#include "TimedRuns.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <unistd.h>
#include <string>
#include <utility>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using bench::Figures;
using bench::FindMbpoll;
using bench::Range;
using bench::Summarize;

// Runs the commands in turns, `runs` times each.
std::vector<Figures> MeasureInTurns(const std::vector<std::vector<std::string>>& commands, int runs)
{
    // The figures come back in the order of the commands, which main relies on when it takes index
    // 0 as ardelctl, 1 as libmodbus and 2 as mbpoll.
    return bench::MeasureInTurns(
        commands.size(), runs, [&](size_t k) { return bench::TimeMs([&] { return bench::RunQuietly(commands[k]); }); });
}

// Returns the time since t and moves t to the same instant. Successive calls therefore split a run
// into phases with no gap or overlap, and the phases add up to the whole run.
double MsSince(std::chrono::steady_clock::time_point& t)
{
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - t).count();
    t = now;
    return ms;
}

// Splits the work of one read command into four phases timed in this process, so process start and
// command-line handling are not in these figures. A new session is made for every run, because
// opening and closing are among the phases.
int Phases(int runs)
{
    std::printf("read 1 in this process, ms: median (min-max) of %d runs\n", runs);
    std::printf("%-18s %22s %22s %22s %22s\n", "line", "open", "link check", "read 1 (proven)", "close");
    for (int baud : {0, 57600, 115200}) {
        const bench::ServedDrive served(baud);
        const std::string& pty = served.pty;
        // Open, link check, read and close, in the order of the header's columns.
        std::vector<double> phase[4];
        int failures = 0;
        for (int r = 0; r < runs; ++r) {
            auto t = std::chrono::steady_clock::now();
            // Held by pointer so that its destruction can be triggered and timed as the close
            // phase. Constructing it counts towards the open phase.
            auto session = std::make_unique<CDriveSession>();
            std::string why;
            // Zero stands for an unpaced drive and is no rate to open a port with, so 115200 is
            // used there.
            if (!session->Open(pty, baud ? baud : 115200, 2, why)) {
                // A run that cannot open adds no times at all, so the medians then rest on fewer
                // samples and the line is marked FAILED.
                ++failures;
                continue;
            }
            phase[0].push_back(MsSince(t));
            const bool checked = session->CheckLink() == CDriveSession::Result::Ok;
            // The time is kept whether or not the check succeeded, and the read is tried either
            // way, so the phases after a successful open have equally many samples.
            phase[1].push_back(MsSince(t));
            std::vector<int> values;
            const bool read = session->Read({1}, values) == CDriveSession::Result::Ok;
            phase[2].push_back(MsSince(t));
            session.reset();
            phase[3].push_back(MsSince(t));
            // Counts a run once, even when both the check and the read failed.
            failures += checked && read ? 0 : 1;
        }
        // The temporary string lives until the end of the full expression, so its character
        // pointer stays valid throughout the printf call.
        std::printf("%-18s", baud ? ("paced at " + std::to_string(baud)).c_str() : "pty, unpaced");
        for (auto& p : phase)
            std::printf(" %22s", Range(Summarize(p, 0)).c_str());
        std::printf("%s\n", failures ? " FAILED" : "");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 15;
    bool phases = false;
    CLI::App cli{"", "bench_process"};
    cli.footer(
        "Times whole processes on one pseudo-terminal with the simulated drive, paced and unpaced:\n"
        "`ardelctl sweep` and `ardelctl read 1` beside a libmodbus program doing the same, and\n"
        "`read 1` beside mbpoll where it is installed; RUNS runs of each, in turns.\n"
        "With --phases: where `read 1`'s time goes inside ardelctl's own process.");
    cli.add_flag("--phases", phases,
                 "where `read 1`'s time goes in ardelctl's own process: opening the port, the link check,\n"
                 "the read (its quiet point included), closing");
    // At least one run is required, because a median needs a sample.
    bench::AtLeast(cli.add_option("RUNS", runs, "runs of each (default 15)")->type_name(""), 1);
    if (const auto status = bench::ParseBenchCommandLine(cli, argc, argv))
        return *status;
    if (phases)
        return Phases(runs);
    const std::string mbpoll = FindMbpoll();
    std::printf("Whole process, wall time in ms: median (min-max) of %d runs, same pseudo-terminal\n", runs);
    std::printf("%-18s %-8s %26s %26s %9s %26s %9s\n", "line", "command", "ardelctl", "libmodbus", "time o/l",
                mbpoll.empty() ? "mbpoll (not installed)" : "mbpoll", "time o/m");
    for (int baud : {0, 57600, 115200}) {
        // One drive and one pseudo-terminal serve all commands at this pace, so the programs
        // compared meet the same line.
        const bench::ServedDrive served(baud);
        const std::string& pty = served.pty;
        // Passed to all the programs. For the unpaced line it is a nominal 115200, since the drive
        // then does not hold its answers to a line rate.
        const std::string rate = std::to_string(baud ? baud : 115200);
        const std::string line = baud ? "paced at " + rate : "pty, unpaced";
        // The arguments of each program for the same task. An empty mbpoll list marks a task it is
        // not compared on, as with the sweep.
        struct Command {
            const char* name;
            std::vector<std::string> ours;
            std::vector<std::string> peer;
            std::vector<std::string> mbpoll;  // empty: none to compare with
        } commands[] = {
            {"sweep", {ARDELCTL_PATH, "--baud", rate, "--port", pty, "sweep"}, {PEER_PATH, pty, rate, "sweep"}, {}},
            {"read 1",
             {ARDELCTL_PATH, "--baud", rate, "--port", pty, "read", "1"},
             {PEER_PATH, pty, rate, "read", "1"},
             {mbpoll, "-m", "rtu", "-a", "1", "-b", rate, "-P", "none", "-t", "4", "-0", "-r", "1", "-c", "1", "-1",
              pty}},
        };
        for (const Command& c : commands) {
            std::vector<std::vector<std::string>> runs3 = {c.ours, c.peer};
            // Both tests are needed: the sweep has no mbpoll arguments even where the program is
            // installed, and for the single read the list is filled even where it is not, with an
            // empty program name in front.
            const bool withMbpoll = !mbpoll.empty() && !c.mbpoll.empty();
            if (withMbpoll)
                runs3.push_back(c.mbpoll);
            const std::vector<Figures> f = MeasureInTurns(runs3, runs);
            // Ratio of the medians, ardelctl's first: 12 ms against 15 ms prints 0.80. A peer
            // median that is not above zero prints 0.00 instead of dividing by it.
            std::printf("%-18s %-8s %26s %26s %9.2f", line.c_str(), c.name, Range(f[0]).c_str(), Range(f[1]).c_str(),
                        f[1].median > 0 ? f[0].median / f[1].median : 0.0);
            // The third figure exists under this condition alone, since mbpoll was added to the
            // commands under the same one.
            if (withMbpoll)
                std::printf(" %26s %9.2f", Range(f[2]).c_str(), f[2].median > 0 ? f[0].median / f[2].median : 0.0);
            std::printf("\n");
        }
    }
    std::printf(
        "time o/l = ardelctl's median time / libmodbus's, o/m the same beside mbpoll: below 1, ardelctl took\n"
        "less time. ardelctl and the libmodbus program check the link first (a read of register %d), then do\n"
        "the command's reads; mbpoll reads the one register.\n",
        kRegLinkCheck);
    return 0;
}
