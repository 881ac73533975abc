// save, diff and restore of the default parameter set (the registers the
// screens write) against the simulated drive paced at 57600 baud, beside the
// wire limit: the time the same exchanges' bytes alone take on that line.
#include "BenchCommandLine.h"
#include "cli/CommandLine.h"
#include "cli/DriveSession.h"
#include "cli/ParameterCommands.h"
#include "params/ParameterFile.h"
#include "ServedDrive.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBaud = 57600;
constexpr int kRuns = 5;
// Bits on the wire per exchange, 10 per byte: a read is an 8-byte request and
// a 7-byte answer, a write an 8-byte request and its 8-byte echo.
constexpr double kReadBits = (8 + 7) * 10.0;
// Per register at 57600 baud, a read takes 150 / 57600 s = 2.60 ms and a write 160 / 57600 s =
// 2.78 ms.
constexpr double kWriteBits = (8 + 8) * 10.0;

// Needs at least one value. With five runs it picks index 2, the third smallest, so a single slow
// run does not move the result.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The read and write counts are what one run is expected to exchange; they are not measured. Both
// the exchanges column and the wire limit are computed from them, so they must follow any change
// in how a command talks to the drive.
struct Case {
    const char* name;
    std::vector<std::string> args;
    int reads;
    int writes;
    int expectedStatus;
};

}  // namespace

int main(int argc, char** argv)
{
    CLI::App cli{"", "bench_parameters"};
    cli.footer(
        "Times save, diff and restore of the default parameter set against the simulated drive paced\n"
        "at 57600 baud, beside the wire limit of the same exchanges. Takes no arguments.");
    if (const auto status = bench::ParseBenchCommandLine(cli, argc, argv))
        return *status;
    const bench::ServedDrive served(kBaud);
    const std::string& path = served.pty;
    CDriveSession session;
    std::string why;
    if (!session.Open(path, kBaud, 2, why)) {
        std::fprintf(stderr, "open: %s\n", why.c_str());
        return 1;
    }
    // Opening the port does not show that a drive answers on it, so this is checked before any
    // timing starts.
    if (session.CheckLink() != CDriveSession::Result::Ok) {
        std::fprintf(stderr, "no answer to the link check\n");
        return 1;
    }
    // A writable array, because mkdtemp replaces the six X characters in place with the name it
    // created.
    char dir[] = "/tmp/ardel-bench-XXXXXX";
    if (!::mkdtemp(dir))
        return 1;
    const std::string saved = std::string(dir) + "/saved.json";
    const std::string other = std::string(dir) + "/other.json";

    const int n = static_cast<int>(ScreenWrittenRegisters().size());
    // A file in which every register differs from the drive's, for a full restore.
    ParameterFile file;
    // XOR with a nonzero mask changes every value, whatever it was: 100 (0x064) becomes 0x2C1,
    // which is 705. The values come from the drive before any restore has run, and the first case
    // saves those same values, so the two files differ in every register.
    for (int a : ScreenWrittenRegisters())
        file.registers.push_back({a, static_cast<int16_t>(served.drive.Register(a) ^ 0x2A5)});
    std::string error;
    SaveParameterFile(other, file, true, error);

    // Runs one command as ardelctl would, but in this process and on the session already open, so
    // neither process start nor port opening is timed. Output goes to string streams, which keeps
    // terminal speed out of the figure.
    auto run = [&](const std::vector<std::string>& args, int& status) {
        std::vector<std::string> all = {"ardelctl", "--port", path};
        all.insert(all.end(), args.begin(), args.end());
        // These pointers refer into the strings of the vector above, which must not grow or change
        // while argv is in use.
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        ctl::CommandLine cmd;
        std::string err;
        ctl::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), cmd, err);
        std::ostringstream o, e;
        ctl::PreparedCommand prepared;
        // Parsing the command line is left out of the time, while preparing the command is counted
        // together with running it.
        const auto t0 = std::chrono::steady_clock::now();
        status = ctl::PrepareCommand(cmd, prepared, e);
        // A command that could not be prepared never reaches the drive, and its status is passed
        // on as the result.
        if (status == 0)
            status = ctl::RunParameterCommand(session, cmd, prepared, o, e);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };

    std::printf("Default parameter set (%d registers), simulated drive paced at %d baud, median of %d runs\n", n, kBaud,
                kRuns);
    std::printf("%-28s %10s %10s %12s %10s\n", "command", "exchanges", "ms", "wire ms", "ours/wire");
    // The order matters: save writes the file that diff and the restores then read. It is given
    // --force since the file already exists from its second run on.
    const std::vector<Case> cases = {
        {"save", {"save", saved, "--force"}, n, 0, 0},
        {"diff (no difference)", {"diff", saved}, n, 0, 0},
        {"restore (nothing differs)", {"restore", saved}, n, 0, 0},
        {"restore (all differ)", {"restore", other}, 2 * n, n, 0},
    };
    for (const Case& c : cases) {
        std::vector<double> times;
        for (int r = 0; r < kRuns; ++r) {
            // A full restore leaves the drive equal to its file, so without this untimed step the
            // second and later runs would find nothing to write and look far too fast.
            if (std::string(c.name) == "restore (all differ)") {
                int s = 0;
                run({"restore", saved}, s);  // put the drive back first
            }
            int status = -1;
            times.push_back(run(c.args, status));
            if (status != c.expectedStatus) {
                std::fprintf(stderr, "%s: exit %d\n", c.name, status);
                return 1;
            }
        }
        const double ms = Median(times) * 1000.0;
        // For the full restore this is 2 * 150 + 160 = 460 bits per register, or 7.99 ms each at
        // 57600 baud; for the other cases it is 150 bits, or 2.60 ms.
        const double wire = (c.reads * kReadBits + c.writes * kWriteBits) / kBaud * 1000.0;
        std::printf("%-28s %10d %10.1f %12.1f %10.2f\n", c.name, c.reads + c.writes, ms, wire, ms / wire);
    }
    std::string rm = std::string("rm -rf ") + dir;
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
