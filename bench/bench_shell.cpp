// Many commands on one link against one process per command: `ardelctl shell`
// fed N lines (N reads of different registers, or N writes, each read back)
// beside a loop of N single `ardelctl read` / `ardelctl write` processes, and,
// as the peers, the same loop with a libmodbus program and with mbpoll (where
// it is installed), and the N values in one libmodbus process. The simulated
// drive serves a pseudo-terminal in this process, unpaced and at a real line's
// pace. The ways take turns run by run, the one that starts rotating.
//
//   bench_shell [--runs R] [--count N]
//       R runs of each way (default 9); N values (default 20, 1 to 30)
//   bench_shell --libmodbus PATH BAUD OP...
//       the libmodbus peer it starts: the link check ardelctl makes (a read of
//       register 128), then each OP: ADDR reads it, ADDR=VALUE writes it and
//       reads it back, as `ardelctl write` does
#include "BenchCommandLine.h"
#include "link/DriveRegisters.h"
#include "ServedDrive.h"

#include "TimedRuns.h"

#include <modbus.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kMaxCount = 30;

// ---- The libmodbus peer process -------------------------------------------

int LibmodbusPeer(const std::string& path, int baud, const std::vector<std::string>& ops)
{
    modbus_t* ctx = modbus_new_rtu(path.c_str(), baud, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, kSlaveAddress) != 0 || modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "libmodbus peer: %s\n", modbus_strerror(errno));
        return 3;
    }
    int status = 0;
    uint16_t word = 0;
    if (modbus_read_registers(ctx, kRegLinkCheck, 1, &word) != 1) {
        std::fprintf(stderr, "libmodbus peer: link check: %s\n", modbus_strerror(errno));
        status = 1;
    }
    for (size_t i = 0; i < ops.size() && status == 0; ++i) {
        const char* op = ops[i].c_str();
        const int address = std::atoi(op);
        const char* equals = std::strchr(op, '=');
        if (equals) {
            const auto value = static_cast<uint16_t>(std::atoi(equals + 1));
            if (modbus_write_register(ctx, address, value) != 1 || modbus_read_registers(ctx, address, 1, &word) != 1 ||
                word != value) {
                std::fprintf(stderr, "libmodbus peer: write %s: %s\n", op, modbus_strerror(errno));
                status = 1;
            }
        } else if (modbus_read_registers(ctx, address, 1, &word) != 1) {
            std::fprintf(stderr, "libmodbus peer: read %d: %s\n", address, modbus_strerror(errno));
            status = 1;
        } else {
            std::printf("%d %d\n", address, static_cast<int16_t>(word));
        }
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return status;
}

// ---- Spawning and timing --------------------------------------------------

struct Call {
    std::vector<std::string> args;
    std::string input = "/dev/null";  // its standard input
};

bool Run(const Call& call)
{
    return bench::RunQuietly(call.args, call.input);
}

// One way of doing the N values: its calls, run one after the other.
struct Way {
    std::string name;
    std::vector<Call> calls;
};

// Wall time of all of the way's calls in ms; < 0 when one failed.
double TimeWay(const Way& way)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (const Call& call : way.calls)
        if (!Run(call))
            return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

using bench::Figures;
using bench::FindMbpoll;

std::vector<Figures> MeasureInTurns(const std::vector<Way>& ways, int runs)
{
    return bench::MeasureInTurns(ways.size(), runs, [&](size_t k) { return TimeWay(ways[k]); });
}

// ---- The workloads --------------------------------------------------------

// N registers to read: consecutive from Pp (register 64) on.
std::vector<int> ReadAddresses(int count)
{
    std::vector<int> addresses;
    for (int i = 0; i < count; ++i)
        addresses.push_back((kRegPp + i) % kRegisterCount);
    return addresses;
}

// N registers the screens write, in the order of their pages.
std::vector<int> WriteAddresses(int count)
{
    std::vector<int> all;
    const auto add = [&all](const auto& group) {
        for (int a : group)
            all.push_back(a);
    };
    add(kGroupPosLoop);
    add(kGroupVelLoop);
    add(kGroupCurrentLoop);
    add(kGroupThreshold);
    add(kGroupSystemConfig);
    all.resize(static_cast<size_t>(count));
    return all;
}

struct Op {
    int address;
    bool write;
    uint16_t value;           // what a write writes: the word the drive holds, so nothing changes
    std::string Text() const  // ADDR or ADDR=VALUE
    {
        std::string text = std::to_string(address);
        if (write) {
            text += '=';
            text += std::to_string(value);
        }
        return text;
    }
};

std::string SelfPath()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// The shell's input: one command a line, in a file it reads as standard input.
class CommandFile {
public:
    explicit CommandFile(const std::vector<Op>& ops)
    {
        char name[] = "/tmp/bench_shell-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            return;
        m_path = name;
        std::string text;
        for (const Op& op : ops)
            text += (op.write ? "write " : "read ") + op.Text() + "\n";
        const bool whole = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        if (!whole) {
            unlink(m_path.c_str());
            m_path.clear();
        }
    }
    ~CommandFile()
    {
        if (!m_path.empty())
            unlink(m_path.c_str());
    }
    CommandFile(const CommandFile&) = delete;
    CommandFile& operator=(const CommandFile&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::vector<Way> Ways(const std::vector<Op>& ops, const std::string& pty, const std::string& rate,
                      const std::string& shellInput, const std::string& mbpoll, const std::string& self)
{
    const std::string n = std::to_string(ops.size());
    const std::vector<std::string> ardelctl = {ARDELCTL_PATH, "--baud", rate, "--port", pty};
    const std::vector<std::string> mbpollLine = {mbpoll, "-m",   "rtu", "-a", "1",  "-b", rate,
                                                 "-P",   "none", "-t",  "4",  "-0", "-1"};
    Way shell{"ardelctl shell, 1 process", {}};
    std::vector<std::string> shellArgs = ardelctl;
    shellArgs.push_back("shell");
    shell.calls.push_back({shellArgs, shellInput});

    Way loop{"ardelctl, " + n + " processes", {}};
    Way libmodbusLoop{"libmodbus, " + n + " processes", {}};
    Way libmodbusOne{"libmodbus, 1 process", {{{self, "--libmodbus", pty, rate}}}};
    Way mbpollLoop{"mbpoll, " + std::to_string(ops.size() * (ops[0].write ? 2 : 1)) + " processes", {}};
    for (const Op& op : ops) {
        std::vector<std::string> one = ardelctl;
        one.push_back(op.write ? "write" : "read");
        one.push_back(op.Text());
        loop.calls.push_back({one});
        if (op.write)
            libmodbusLoop.calls.push_back({{self, "--libmodbus", pty, rate, op.Text()}});
        else
            libmodbusLoop.calls.push_back({{PEER_PATH, pty, rate, "read", std::to_string(op.address)}});
        libmodbusOne.calls[0].args.push_back(op.Text());
        std::vector<std::string> read = mbpollLine;
        read.insert(read.end(), {"-r", std::to_string(op.address), "-c", "1", pty});
        if (op.write) {
            std::vector<std::string> write = mbpollLine;
            write.insert(write.end(), {"-r", std::to_string(op.address), pty, std::to_string(op.value)});
            mbpollLoop.calls.push_back({write});
        }
        mbpollLoop.calls.push_back({read});
    }
    std::vector<Way> ways = {shell, loop, libmodbusOne, libmodbusLoop};
    if (!mbpoll.empty())
        ways.push_back(mbpollLoop);
    return ways;
}

// How many of the shell's answer lines report success: run once before the
// timing, so that a shell that did less than asked is not timed as fast.
int ShellSuccesses(const Call& shell)
{
    std::string command;
    for (const std::string& a : shell.args)
        command += a + " ";
    command += "< " + shell.input + " 2>/dev/null";
    std::FILE* out = popen(command.c_str(), "r");
    if (!out)
        return 0;
    int ok = 0;
    char line[4096];
    while (std::fgets(line, sizeof line, out))
        ok += std::strstr(line, "\"status\":0,") != nullptr;
    pclose(out);
    return ok;
}

std::string Shown(const Figures& f)
{
    return bench::Range(f, 7);
}

double Ratio(double a, double b)
{
    return b > 0 ? a / b : 0.0;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 9;
    int count = 20;
    bool libmodbus = false;
    std::string path;
    int baud = 0;
    std::vector<std::string> ops;
    CLI::App cli{"", "bench_shell"};
    cli.footer(
        "Times `ardelctl shell` fed N commands beside N single ardelctl processes, a loop of N\n"
        "libmodbus processes, one libmodbus process doing all N, and a loop of mbpoll calls where\n"
        "mbpoll is installed; N reads of different registers, then N writes each read back;\n"
        "unpaced and paced at 57600 and 115200 baud.\n"
        "With --libmodbus PATH BAUD OP...: the libmodbus peer it starts, on the serial device PATH\n"
        "at BAUD: the link check ardelctl makes (a read of register " +
        std::to_string(kRegLinkCheck) +
        "), then each OP: ADDR reads it,\n"
        "ADDR=VALUE writes it and reads it back, as `ardelctl write` does.");
    CLI::Option* runsOption =
        bench::Within(cli.add_option("--runs", runs, "runs of each way (default 9)"), 1, INT_MAX)->type_name("R");
    CLI::Option* countOption =
        bench::Within(cli.add_option("--count", count, "values (default 20, 1 to " + std::to_string(kMaxCount) + ")"),
                      1, kMaxCount)
            ->type_name("N");
    CLI::Option* peerOption = cli.add_flag("--libmodbus", libmodbus, "be the libmodbus peer, on PATH at BAUD");
    CLI::Option* pathOption = cli.add_option("PATH", path, "the serial device")->type_name("");
    CLI::Option* baudOption = bench::Within(cli.add_option("BAUD", baud, "its baud rate"), 1, INT_MAX)->type_name("");
    CLI::Option* opsOption = cli.add_option("OP", ops, "ADDR reads it, ADDR=VALUE writes it")->type_name("");
    for (CLI::Option* peerArgument : {pathOption, baudOption, opsOption})
        peerArgument->needs(peerOption);
    peerOption->needs(pathOption)->needs(baudOption)->excludes(runsOption)->excludes(countOption);
    if (const auto status = bench::ParseBenchCommandLine(cli, argc, argv))
        return *status;
    if (libmodbus)
        return LibmodbusPeer(path, baud, ops);
    const std::string mbpoll = FindMbpoll();
    const std::string self = SelfPath();

    std::printf("N = %d values; wall time in ms of all N: median (min-max) of %d runs; per value = median / N\n", count,
                runs);
    std::printf("%-14s %-7s %-28s %27s %9s %9s %9s\n", "line", "values", "way", "all N, ms", "per value", "/ shell",
                "/ peer");
    for (int baud : {0, 57600, 115200}) {
        const bench::ServedDrive served(baud);
        const std::string& pty = served.pty;
        const std::string rate = std::to_string(baud ? baud : 115200);
        const std::string line = baud ? "paced " + rate : "pty, unpaced";
        for (bool writes : {false, true}) {
            std::vector<Op> ops;
            for (int a : writes ? WriteAddresses(count) : ReadAddresses(count))
                ops.push_back({a, writes, static_cast<uint16_t>(served.drive.Register(a))});
            const CommandFile input(ops);
            const std::vector<Way> ways = Ways(ops, pty, rate, input.Path(), mbpoll, self);
            const int done = ShellSuccesses(ways[0].calls[0]);
            if (done != count)
                std::printf("%-14s the shell did %d of the %d commands: its figures do not count\n", line.c_str(), done,
                            count);
            const std::vector<Figures> f = MeasureInTurns(ways, runs);
            // Each way beside the shell, and each ardelctl way beside its peer
            // of the same shape: the shell beside one libmodbus process, the
            // loop beside the libmodbus loop.
            for (size_t k = 0; k < ways.size(); ++k) {
                const double peer = k == 0 ? f[2].median : k == 1 ? f[3].median : 0.0;
                char peerText[16] = "";
                if (peer > 0)
                    std::snprintf(peerText, sizeof peerText, "%9.2f", Ratio(f[k].median, peer));
                std::printf("%-14s %-7s %-28s %27s %9.2f %9.2f %9s\n", k ? "" : line.c_str(),
                            k ? "" : (writes ? "writes" : "reads"), ways[k].name.c_str(), Shown(f[k]).c_str(),
                            f[k].median / count, Ratio(f[k].median, f[0].median), peerText);
            }
        }
    }
    if (mbpoll.empty())
        std::printf("mbpoll is not installed: no mbpoll loop.\n");
    std::printf(
        "/ shell = the way's median over the shell's. / peer = ardelctl's median over libmodbus's in the same\n"
        "shape (shell: one libmodbus process, loop: libmodbus processes): below 1, ardelctl took less time.\n"
        "Reads are of registers %d on; writes write the value a register holds and read it back, as ardelctl\n"
        "write does. ardelctl and libmodbus check the link (a read of register %d) once per process; mbpoll\n"
        "does not, and writes and reads back with two calls.\n",
        kRegPp, kRegLinkCheck);
    return 0;
}
