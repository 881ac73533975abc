// Full register sweep (165 single-register reads) over a pseudo-terminal
// against the simulated drive: our link beside a libmodbus master, unpaced and
// with wire pacing, where the figure that matters is the share of the wire limit.
// The drive runs in a child process, so that the CPU figures are the master's alone.
// Two drives: one whose registers all differ, and one whose registers are all
// 0 (every answer alike, as on a drive fresh from the factory; our link proves
// values at quiet points, so equal answers must cost nothing more).
// In each round, for each drive and line the two masters take turns (which
// one starts alternates): neither pinned, and ours as it runs by default (its
// link threads on a CPU of their own) beside libmodbus unpinned.
//
//   bench_sweep [--in-process] [--threads] [--rounds N]
//                               rates, ratios, CPU and context switches, ours
//                               beside libmodbus; ranges over N rounds; with
//                               --threads each of our threads' switches too
//   bench_sweep --trace [BAUD [off|threads]]
//                               where an exchange's time goes, hand-off by hand-off
#include "BenchCommandLine.h"
#include "cli/DriveSession.h"
#include "platform/core/CpuAffinity.h"
#include "link/LinkAffinity.h"
#include "link/LinkTrace.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"

#include <modbus.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <map>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Being odd, it gives Median a true middle sample. With 165 registers, one master's run is 5 x 165
// = 825 exchanges, the divisor of the per-thread figures.
constexpr int kSweeps = 5;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// CPU time of all threads of this process together; a forked child's time is not in it, which is
// why the drive's place changes what the CPU columns mean.
double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Sorts its own copy, so the caller's order stays. The list must not be empty: there is no element
// to return then. With an even count it gives the upper of the two middle values, so of 4 values
// the third.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Picks the element at size * p / 100 of the sorted copy: 825 values and p = 99 give index 816.
// The clamp matters for p = 100, which would point one past the end. An empty list is not allowed,
// as size() - 1 would wrap round.
double Percentile(std::vector<double> v, int p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100)];
}

bool g_bDriveInProcess = false;
bool g_bSwitchesByThread = false;

// The simulated drive on a pseudo-terminal, served by a child process (forked
// before this process starts any thread of the link), or with --in-process by
// a thread of this process, whose CPU time then counts with the master's.
enum class Registers { AllDiffer, AllZero };
// Read by the ChildDrive constructor, so it has to be set before a drive is built. Compare changes
// it for each drive; the trace mode keeps this first value.
Registers g_registers = Registers::AllDiffer;

class ChildDrive {
public:
    // Registers, pseudo-terminal and pacing are set before the fork: the child inherits all three,
    // and the parent already knows the path to open. After the fork the two processes hold
    // separate copies, so a change the parent made to m_drive would not reach the serving child.
    explicit ChildDrive(int pacingBaud) : m_server(m_drive)
    {
        // The values run from -30000 in steps of 397 and wrap in 16 bits: register 158 gets 32726,
        // register 159 would be 33123 and becomes -32413. As 397 is odd, no two addresses share a
        // value. The link check register is left as SimDrive sets it, in the all-zero case too.
        for (int a = 0; a < kRegisterCount; ++a)
            if (a != kRegLinkCheck)
                m_drive.SetRegister(
                    a, g_registers == Registers::AllZero ? int16_t{0} : static_cast<int16_t>(a * 397 - 30000));
        m_path = m_server.OpenPty();
        m_server.SetWirePacing(pacingBaud);
        // The pid stays 0 here, which Ok() accepts through the flag and the destructor leaves
        // alone; kill() with pid 0 would signal the whole process group.
        if (g_bDriveInProcess) {
            m_server.Start();
            m_pid = 0;
            return;
        }
        // A fork copies unwritten stdio buffers, so they are emptied first and the child holds no
        // second copy of pending output.
        std::fflush(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            // Started on this side of the fork because only the calling thread lives on in the
            // child; a server thread started earlier would exist in the parent alone.
            m_server.Start();
            for (;;)
                pause();  // until the parent kills it
        }
    }
    // The child only waits in pause(), so it is killed outright. The waitpid() reaps it; without
    // that each run of a master would leave a zombie behind.
    ~ChildDrive()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& Path() const { return m_path; }
    // A failed fork leaves -1 and a failed OpenPty an empty path; either makes the drive unusable,
    // and callers check this before they open the path.
    bool Ok() const { return (m_pid > 0 || g_bDriveInProcess) && !m_path.empty(); }

private:
    // Declared before m_server, which is constructed from it: members are built in this order and
    // destroyed in reverse, so the drive outlives its server.
    SimDrive m_drive;
    SimDriveServer m_server;
    std::string m_path;
    // Above 0: the child to kill and reap; 0: served in this process; -1: no child was forked.
    pid_t m_pid = -1;
};

// A run that fails returns this with all zeros, and Compare tests for a rate or CPU time above 0
// before it divides.
struct Figures {
    double rate = 0;                 // exchanges per second, median over the sweeps
    double cpuMsPerSweep = 0;        // this process's CPU time per sweep, median
    double switchesPerExchange = 0;  // this process's context switches (all threads), median
};

// Each thread's context switches (voluntary and not), by thread name.
struct ThreadSwitches {
    std::string name;
    long voluntary = 0;
    long involuntary = 0;
};

// Lists the threads alive at the moment of the call, from /proc/self/task. A thread that has ended
// is missing, so OurLink calls this while its session is still open.
std::vector<ThreadSwitches> SwitchesByThread()
{
    std::vector<ThreadSwitches> out;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return out;
    while (dirent* e = readdir(tasks)) {
        // Skips "." and ".."; the other entries are thread ids.
        if (e->d_name[0] == '.')
            continue;
        const std::string dir = std::string("/proc/self/task/") + e->d_name;
        ThreadSwitches t;
        if (FILE* f = std::fopen((dir + "/comm").c_str(), "r")) {
            char name[64] = {};
            if (std::fgets(name, sizeof name, f))
                t.name = std::string(name, strcspn(name, "\n"));
            std::fclose(f);
        }
        if (FILE* f = std::fopen((dir + "/status").c_str(), "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, f)) {
                // The literal text has to match from the start of the line, so this pattern does
                // not take the "nonvoluntary" line, and a line that matches neither leaves both
                // counts as they were.
                std::sscanf(line, "voluntary_ctxt_switches: %ld", &t.voluntary);
                std::sscanf(line, "nonvoluntary_ctxt_switches: %ld", &t.involuntary);
            }
            std::fclose(f);
        }
        out.push_back(t);
    }
    closedir(tasks);
    return out;
}

// A running total since the process started, over all threads; callers take the difference of two
// readings.
long ContextSwitches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

std::vector<int> AllRegisters()
{
    std::vector<int> all(kRegisterCount);
    for (int a = 0; a < kRegisterCount; ++a)
        all[a] = a;
    return all;
}

// Measures our link on a fresh drive and session. The affinity mode must be set by the caller
// beforehand. The session is declared after the drive and so is destroyed first, while the other
// end of the line still exists.
Figures OurLink(int pacingBaud)
{
    ChildDrive drive(pacingBaud);
    if (!drive.Ok())
        return {};
    CDriveSession session;
    std::string why;
    // An unpaced line has no baud rate of its own, but opening needs one, so 0 becomes 115200 here
    // and in Libmodbus alike.
    if (!session.Open(drive.Path(), pacingBaud ? pacingBaud : 115200, 2, why)) {
        std::fprintf(stderr, "open: %s\n", why.c_str());
        return {};
    }
    const std::vector<int> all = AllRegisters();
    std::vector<int> values;
    std::vector<double> rates, cpus, switches;
    rusage session0{};
    // Counts the calling thread only, and from here on, so that its switches while opening the
    // session stay out.
    getrusage(RUSAGE_THREAD, &session0);
    for (int s = 0; s < kSweeps; ++s) {
        const double cpu0 = ProcessCpuSeconds();
        const long switches0 = ContextSwitches();
        auto t0 = std::chrono::steady_clock::now();
        // The whole sweep goes in with one call, so the link has the next request at hand when an
        // answer arrives. The time covers all 165 exchanges: a sweep of 0.5 s is 330 exchanges per
        // second.
        auto r = session.Read(all, values);
        // One failed sweep discards the earlier ones as well, so a median never rests on fewer
        // than kSweeps sweeps.
        if (r != CDriveSession::Result::Ok) {
            std::fprintf(stderr, "our sweep failed (%d, sweep %d)\n", static_cast<int>(r), s);
            return {};
        }
        rates.push_back(kRegisterCount / Seconds(t0));
        cpus.push_back(1000.0 * (ProcessCpuSeconds() - cpu0));
        switches.push_back(static_cast<double>(ContextSwitches() - switches0) / kRegisterCount);
    }
    if (g_bSwitchesByThread) {
        rusage session1{};
        getrusage(RUSAGE_THREAD, &session1);
        std::printf("    %-16s %6.2f voluntary %6.2f involuntary per exchange\n", "session",
                    static_cast<double>(session1.ru_nvcsw - session0.ru_nvcsw) / (kSweeps * kRegisterCount),
                    static_cast<double>(session1.ru_nivcsw - session0.ru_nivcsw) / (kSweeps * kRegisterCount));
        // Counted since each thread started: the session's link threads start with it.
        for (const ThreadSwitches& t : SwitchesByThread())
            if (t.name.rfind("ardel-", 0) == 0)
                std::printf("    %-16s %6.2f voluntary %6.2f involuntary per exchange\n", t.name.c_str(),
                            static_cast<double>(t.voluntary) / (kSweeps * kRegisterCount),
                            static_cast<double>(t.involuntary) / (kSweeps * kRegisterCount));
    }
    return {Median(rates), Median(cpus), Median(switches)};
}

// With `pinned`, the master's thread runs on the CPU it is on at the start,
// as our link's threads do in its default mode.
Figures Libmodbus(int pacingBaud, bool pinned)
{
    ChildDrive drive(pacingBaud);
    if (!drive.Ok())
        return {};
    cpu_set_t previous;
    CPU_ZERO(&previous);
    // The old CPU set is saved before the thread is pinned, and the && stops at the first failure:
    // if it cannot be saved, nothing is pinned. Only when both steps succeed is there something to
    // put back.
    const bool restore =
        pinned && CpuAffinity::Get(0, previous) && CpuAffinity::PinCurrentThread(CpuAffinity::CurrentCpu());
    // A destructor does the restoring so that each return below is covered, the failed connect
    // included. Otherwise the pinning would carry over to the next run on this thread.
    struct Restore {
        bool on;
        cpu_set_t cpus;
        ~Restore()
        {
            if (on)
                CpuAffinity::Set(0, cpus);
        }
    } restoreAtEnd{restore, previous};
    // No parity, 8 data bits and 1 stop bit: with the start bit that is 10 bits a character, the
    // size the wire figures in Compare count with.
    modbus_t* ctx = modbus_new_rtu(drive.Path().c_str(), pacingBaud ? pacingBaud : 115200, 'N', 8, 1);
    modbus_set_slave(ctx, 1);
    if (modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "libmodbus connect failed\n");
        modbus_free(ctx);
        return {};
    }
    std::vector<double> rates, cpus, switches;
    for (int s = 0; s < kSweeps; ++s) {
        const double cpu0 = ProcessCpuSeconds();
        const long switches0 = ContextSwitches();
        auto t0 = std::chrono::steady_clock::now();
        for (int a = 0; a < kRegisterCount; ++a) {
            uint16_t v;
            // The call returns the number of registers read, so 1 is success here. Asking for one
            // register at a time keeps the frames equal to the single reads that the wire figures
            // assume.
            if (modbus_read_registers(ctx, a, 1, &v) != 1) {
                std::fprintf(stderr, "libmodbus read %d failed: %s\n", a, modbus_strerror(errno));
                break;
            }
        }
        rates.push_back(kRegisterCount / Seconds(t0));
        cpus.push_back(1000.0 * (ProcessCpuSeconds() - cpu0));
        switches.push_back(static_cast<double>(ContextSwitches() - switches0) / kRegisterCount);
    }
    // Closing ends the connection but leaves the context allocated, hence the separate free.
    modbus_close(ctx);
    modbus_free(ctx);
    return {Median(rates), Median(cpus), Median(switches)};
}

const char* ModeName(LinkAffinityMode mode)
{
    switch (mode) {
    case LinkAffinityMode::Off:
        return "ours, no affinity";
    case LinkAffinityMode::LinkThreads:
        return "ours, link threads";
    default:
        return "ours (default)";
    }
}

// Starts inside out, so that the first Add sets both ends. Without an Add the two huge numbers
// remain, and such a range must not be printed.
struct Range {
    double lo = 1e300, hi = -1e300;
    void Add(double v)
    {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
};

// The two ways both masters run alike.
struct Pinning {
    const char* name;
    LinkAffinityMode ours;
    bool libPinned;
};
constexpr Pinning kPinnings[] = {{"neither pinned", LinkAffinityMode::Off, false},
                                 {"ours default", LinkAffinityMode::ApartFromOpener, false}};
constexpr Registers kDrives[] = {Registers::AllDiffer, Registers::AllZero};

const char* DriveName(Registers r)
{
    return r == Registers::AllZero ? "all 0" : "all differ";
}
// 0 stands for the unpaced line; it is tested as false wherever a wire limit would be computed or
// shown.
constexpr int kLines[] = {0, 57600, 115200};

std::string LineName(int baud)
{
    return baud ? "paced at " + std::to_string(baud) : "pty, unpaced";
}

// Runs each combination of drive, line and pinning once a round with both masters, prints its row
// at once and widens that combination's ranges, which are printed after the last round.
int Compare(int rounds)
{
    // These size the arrays below and bound the loops over kDrives, kLines and kPinnings, so they
    // must change together with those tables.
    constexpr int kDriveCount = 2, kLineCount = 3, kPinCount = 2;
    Range rateRatio[kDriveCount][kLineCount][kPinCount], gapShare[kDriveCount][kLineCount][kPinCount],
        cpuRatio[kDriveCount][kLineCount][kPinCount], switchesOurs[kDriveCount][kLineCount][kPinCount],
        switchesLib[kDriveCount][kLineCount][kPinCount];
    std::printf("Full sweep, %d single-register reads, median of %d sweeps; the drive %s\n", kRegisterCount, kSweeps,
                g_bDriveInProcess ? "in this process" : "in a child process");
    std::printf(
        "exchanges per second; ours/lib > 1: ours exchanges faster;\n"
        "15ch = the wire's rate for 15 characters (8 request and 7 answer bytes, 10 bits each) an exchange\n"
        "  without any gap; gap = the same with the 3.5-character silence after each frame (22 characters);\n"
        "CPU = this process's CPU time per sweep in ms (%s); cs = context switches per exchange,\n"
        "  all of this process's threads\n",
        g_bDriveInProcess ? "the drive's included" : "the drive's not included");
    for (int round = 1; round <= rounds; ++round) {
        std::printf("\nround %d of %d\n", round, rounds);
        std::printf("%-10s %-15s %-15s %8s %8s %8s %7s %7s %8s | %7s %7s %6s | %6s %6s\n", "registers", "line",
                    "pinning", "ours", "libmodbus", "ours/lib", "15ch", "gap", "ours/gap", "CPU our", "CPU lib",
                    "ratio", "cs our", "cs lib");
        for (int di = 0; di < kDriveCount; ++di) {
            // Set before either master runs, as each builds its own ChildDrive from it.
            g_registers = kDrives[di];
            for (int li = 0; li < kLineCount; ++li) {
                const int baud = kLines[li];
                for (int pi = 0; pi < kPinCount; ++pi) {
                    const Pinning& pin = kPinnings[pi];
                    Figures ours, lib;
                    auto runOurs = [&] {
                        // Set anew before each of our runs, since the previous combination used
                        // another mode.
                        LinkAffinity::SetMode(pin.ours);
                        ours = OurLink(baud);
                    };
                    auto runLib = [&] { lib = Libmodbus(baud, pin.libPinned); };
                    // The parity of the sum decides who starts. Round 1 with all indexes 0 is odd,
                    // so ours goes first; the next pinning has libmodbus first, and round 2 swaps
                    // both. Over an even number of rounds each combination gets both orders
                    // equally often.
                    if ((round + di + li + pi) % 2 == 0) {
                        runLib();
                        runOurs();
                    } else {
                        runOurs();
                        runLib();
                    }
                    char wireText[16] = "-", gapText[16] = "-", shareText[16] = "-";
                    if (baud) {
                        // 15 characters plus two silences of 3.5 are 22 characters, or 220 bits:
                        // at 115200 baud 523.6 exchanges per second. Without the silences it is
                        // 150 bits, or 768. A rate of 500 is then 95.5% of the gap figure.
                        const double gap = baud / 220.0;
                        std::snprintf(wireText, sizeof wireText, "%.0f", baud / 150.0);
                        std::snprintf(gapText, sizeof gapText, "%.0f", gap);
                        std::snprintf(shareText, sizeof shareText, "%.1f%%", 100.0 * ours.rate / gap);
                        gapShare[di][li][pi].Add(100.0 * ours.rate / gap);
                    }
                    // A failed libmodbus run has rate 0 and gives a ratio of 0 instead of a
                    // division by zero. That 0 enters the range too and shows as its low end.
                    const double rr = lib.rate > 0 ? ours.rate / lib.rate : 0.0;
                    const double cr = lib.cpuMsPerSweep > 0 ? ours.cpuMsPerSweep / lib.cpuMsPerSweep : 0.0;
                    rateRatio[di][li][pi].Add(rr);
                    cpuRatio[di][li][pi].Add(cr);
                    switchesOurs[di][li][pi].Add(ours.switchesPerExchange);
                    switchesLib[di][li][pi].Add(lib.switchesPerExchange);
                    // Drive and line names are printed only on the first row of their group, which
                    // is when the inner indexes are 0.
                    std::printf("%-10s %-15s %-15s %8.1f %8.1f %8.2f %7s %7s %8s | %7.1f %7.1f %6.2f | %6.2f %6.2f\n",
                                li || pi ? "" : DriveName(kDrives[di]), pi ? "" : LineName(baud).c_str(), pin.name,
                                ours.rate, lib.rate, rr, wireText, gapText, shareText, ours.cpuMsPerSweep,
                                lib.cpuMsPerSweep, cr, ours.switchesPerExchange, lib.switchesPerExchange);
                }
            }
        }
    }
    LinkAffinity::SetMode(LinkAffinityMode::ApartFromOpener);
    std::printf("\nranges over %d rounds (lowest to highest)\n", rounds);
    std::printf("%-10s %-15s %-15s %14s %16s %14s %14s %14s\n", "registers", "line", "pinning", "ours/lib", "ours/gap",
                "CPU ours/lib", "cs ours", "cs lib");
    for (int di = 0; di < kDriveCount; ++di)
        for (int li = 0; li < kLineCount; ++li)
            for (int pi = 0; pi < kPinCount; ++pi) {
                char shareText[40] = "-";
                // The unpaced line never had an Add to gapShare, so its range still holds the
                // starting values and the dash is shown.
                if (kLines[li])
                    std::snprintf(shareText, sizeof shareText, "%.1f%% - %.1f%%", gapShare[di][li][pi].lo,
                                  gapShare[di][li][pi].hi);
                std::printf("%-10s %-15s %-15s %6.2f - %5.2f %16s %6.2f - %5.2f %6.2f - %5.2f %6.2f - %5.2f\n",
                            li || pi ? "" : DriveName(kDrives[di]), pi ? "" : LineName(kLines[li]).c_str(),
                            kPinnings[pi].name, rateRatio[di][li][pi].lo, rateRatio[di][li][pi].hi, shareText,
                            cpuRatio[di][li][pi].lo, cpuRatio[di][li][pi].hi, switchesOurs[di][li][pi].lo,
                            switchesOurs[di][li][pi].hi, switchesLib[di][li][pi].lo, switchesLib[di][li][pi].hi);
            }
    return 0;
}

// --- trace mode ---------------------------------------------------------------

using LinkTrace::Mark;
using LinkTrace::Point;

// The time between two marks, one entry per exchange in which both were found. The names are only
// for the printed table.
struct Hop {
    const char* from;
    const char* to;
    std::vector<double> us;
};

// Index of the first mark of `p` in [from, to), or -1.
long First(const std::vector<Mark>& m, size_t from, size_t to, Point p)
{
    for (size_t i = from; i < to; ++i)
        if (m[i].point == p)
            return static_cast<long>(i);
    return -1;
}

// Searches [from, to) backwards. The index runs one above the element looked at, because an
// unsigned counter could not go below 0 to end the loop: for [3, 6) it looks at 5, 4 and 3.
long Last(const std::vector<Mark>& m, size_t from, size_t to, Point p)
{
    for (size_t i = to; i > from; --i)
        if (m[i - 1].point == p)
            return static_cast<long>(i - 1);
    return -1;
}

void PrintHops(const std::vector<Hop>& hops)
{
    std::printf("%-42s %7s %10s %10s\n", "hand-off", "count", "median us", "p99 us");
    for (const Hop& h : hops) {
        // Median and Percentile need at least one value, so a hop that was never seen gets dashes.
        if (h.us.empty()) {
            std::printf("%-42s %7d %10s %10s\n", (std::string(h.from) + " -> " + h.to).c_str(), 0, "-", "-");
            continue;
        }
        std::printf("%-42s %7zu %10.1f %10.1f\n", (std::string(h.from) + " -> " + h.to).c_str(), h.us.size(),
                    Median(h.us), Percentile(h.us, 99));
    }
}

double Us(const Mark& a, const Mark& b)
{
    return static_cast<double>(b.ns - a.ns) / 1000.0;
}

// Sweeps with all 165 reads queued at once: each exchange from its send to the next.
void TraceSweeps(CDriveSession& session)
{
    const std::vector<int> all = AllRegisters();
    std::vector<int> values;
    LinkTrace::Enable(1 << 20);
    for (int s = 0; s < kSweeps; ++s)
        if (session.Read(all, values) != CDriveSession::Result::Ok)
            std::fprintf(stderr, "traced sweep %d failed\n", s);
    // Tracing stops before the marks are taken, so the list ends with the sweeps.
    LinkTrace::Disable();
    const std::vector<Mark> m = LinkTrace::Take();

    // The code below fills these by position, hops[0] to hops[8], so the order here is part of its
    // logic. "bus freed -> next send" spans the two worker hops before it and is counted even when
    // the worker has no mark.
    std::vector<Hop> hops = {{"send", "written", {}},
                             {"written", "bytes in (line and drive)", {}},
                             {"bytes in", "announced (WM_RX_DATA)", {}},
                             {"announced", "receive handling", {}},
                             {"receive handling", "bus freed", {}},
                             {"bus freed", "worker awake", {}},
                             {"worker awake", "next send", {}},
                             {"bus freed", "next send", {}},
                             {"send", "next send (one exchange)", {}}};
    // Each exchange is the stretch of marks from one send up to the next. The last send has no
    // successor and is left out: 825 sends give 824 stretches.
    std::vector<size_t> sends;
    for (size_t i = 0; i < m.size(); ++i)
        if (m[i].point == Point::Send)
            sends.push_back(i);
    size_t drains = 0, exchanges = 0, wakes = 0;
    for (size_t k = 0; k + 1 < sends.size(); ++k) {
        const size_t s = sends[k], next = sends[k + 1];
        // A stretch in which the bus was not freed has no finished exchange to divide up, so it is
        // left out of the hops and of the averages.
        const long freed = First(m, s, next, Point::BusFreed);
        if (freed < 0)
            continue;
        ++exchanges;
        const long written = First(m, s, next, Point::Written);
        // An answer can arrive in several pieces, each with its own mark. The last one before the
        // bus is freed completes it, so the line and drive time runs up to that one.
        const long in = Last(m, s, static_cast<size_t>(freed), Point::BytesIn);
        const long announced =
            in >= 0 ? Last(m, static_cast<size_t>(in), static_cast<size_t>(freed), Point::Announced) : -1;
        const long taken = Last(m, s, static_cast<size_t>(freed), Point::Taken);
        // Looked for only after the bus is freed: an earlier return from the wait is not the one
        // that leads to the next send. The wakes counted below do include those.
        const long awake = First(m, static_cast<size_t>(freed), next, Point::WorkerAwake);
        // The comparison adds 1 or 0. Drains are counted up to the freeing of the bus, to give the
        // number per answer, while wakes cover the whole stretch.
        for (size_t i = s; i < static_cast<size_t>(freed); ++i)
            drains += m[i].point == Point::BytesIn;
        for (size_t i = s; i < next; ++i)
            wakes += m[i].point == Point::WorkerAwake;
        if (written >= 0)
            hops[0].us.push_back(Us(m[s], m[static_cast<size_t>(written)]));
        if (written >= 0 && in >= 0)
            hops[1].us.push_back(Us(m[static_cast<size_t>(written)], m[static_cast<size_t>(in)]));
        if (in >= 0 && announced >= 0)
            hops[2].us.push_back(Us(m[static_cast<size_t>(in)], m[static_cast<size_t>(announced)]));
        if (taken >= 0) {
            // Without an announcement the receive handling is timed from the last bytes in. The
            // order test drops a case where the handling mark came before the bytes, which would
            // give no meaningful time.
            const long from = announced >= 0 ? announced : in;
            if (from >= 0 && from < taken)
                hops[3].us.push_back(Us(m[static_cast<size_t>(from)], m[static_cast<size_t>(taken)]));
            hops[4].us.push_back(Us(m[static_cast<size_t>(taken)], m[static_cast<size_t>(freed)]));
        }
        if (awake >= 0) {
            hops[5].us.push_back(Us(m[static_cast<size_t>(freed)], m[static_cast<size_t>(awake)]));
            hops[6].us.push_back(Us(m[static_cast<size_t>(awake)], m[next]));
        }
        hops[7].us.push_back(Us(m[static_cast<size_t>(freed)], m[next]));
        hops[8].us.push_back(Us(m[s], m[next]));
    }
    // With no finished exchange the averages print as 0 instead of dividing by zero.
    const double per = exchanges ? 1.0 / static_cast<double>(exchanges) : 0.0;
    std::printf(
        "\nSweeps (%d x %d reads queued at once), %zu exchanges, %.2f drains per answer, "
        "%.2f returns of the worker from its wait per exchange\n",
        kSweeps, kRegisterCount, exchanges, static_cast<double>(drains) * per, static_cast<double>(wakes) * per);
    PrintHops(hops);
    std::printf("(a hop without a mark, such as worker awake when the worker did not sleep, is not counted)\n");
}

// Single reads on an idle link: from the queue to the send.
void TraceQueue(CDriveSession& session)
{
    std::vector<int> values;
    LinkTrace::Enable(1 << 16);
    for (int i = 0; i < 200; ++i) {
        // Marked by this thread just before the read, so the first hop includes the way through
        // the session to the send.
        LinkTrace::At(Point::Queue);
        // Goes through registers 64 to 103 and starts over: i = 39 reads 103, i = 40 reads 64
        // again. That makes five passes in 200 reads, with no register read twice in a row.
        if (session.Read({64 + i % 40}, values) != CDriveSession::Result::Ok)
            std::fprintf(stderr, "traced read %d failed\n", i);
    }
    LinkTrace::Disable();
    const std::vector<Mark> m = LinkTrace::Take();
    std::vector<Hop> hops = {{"queue", "send", {}}, {"queue", "value notice handled (one read)", {}}};
    std::vector<size_t> queues;
    for (size_t i = 0; i < m.size(); ++i)
        if (m[i].point == Point::Queue)
            queues.push_back(i);
    // The end of the list closes the last read's stretch, so all the reads are counted, unlike the
    // sends in TraceSweeps.
    queues.push_back(m.size());
    for (size_t k = 0; k + 1 < queues.size(); ++k) {
        const long send = First(m, queues[k], queues[k + 1], Point::Send);
        // Searched from the send onwards, so that a mark left over from the previous exchange
        // cannot end this one. The second hop is timed up to this BusFreed mark.
        const long freed = send >= 0 ? First(m, static_cast<size_t>(send), queues[k + 1], Point::BusFreed) : -1;
        if (send >= 0)
            hops[0].us.push_back(Us(m[queues[k]], m[static_cast<size_t>(send)]));
        if (freed >= 0)
            hops[1].us.push_back(Us(m[queues[k]], m[static_cast<size_t>(freed)]));
    }
    std::printf("\nSingle reads on an idle link (200)\n");
    PrintHops(hops);
}

// Both traces share one session and one drive, sweeps first. The affinity mode must already be set
// when this opens the session.
int Trace(int baud)
{
    ChildDrive drive(baud);
    if (!drive.Ok())
        return 1;
    CDriveSession session;
    std::string why;
    if (!session.Open(drive.Path(), baud ? baud : 115200, 2, why)) {
        std::fprintf(stderr, "open: %s\n", why.c_str());
        return 1;
    }
    // The temporary string lives until the end of the whole printf statement, so its c_str() stays
    // valid for the call.
    std::printf("Trace of our link, %s, %s\n", baud ? ("paced at " + std::to_string(baud)).c_str() : "pty, unpaced",
                ModeName(LinkAffinity::Mode()));
    TraceSweeps(session);
    TraceQueue(session);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    bool trace = false;
    int traceBaud = 0;
    std::string traceAffinity;
    int rounds = 1;
    CLI::App cli{"", "bench_sweep"};
    cli.footer(
        "A sweep of the 165 registers over a pseudo-terminal against the simulated drive: our link\n"
        "beside a libmodbus master, unpaced and paced, in turns over N rounds: rates, ratios to the\n"
        "wire limit, CPU and context switches.\n"
        "With --trace [BAUD [off|threads]]: where an exchange's time goes, hand-off by hand-off.");
    cli.add_flag("--in-process", g_bDriveInProcess, "the drive in this process rather than in a child");
    CLI::Option* threadsOption =
        cli.add_flag("--threads", g_bSwitchesByThread, "each of our threads' context switches too");
    CLI::Option* roundsOption =
        bench::AtLeast(cli.add_option("--rounds", rounds, "rounds (default 1)"), 1)->type_name("N");
    // Threads and rounds belong to the comparison only, so combining either with --trace is
    // refused at parsing and not silently ignored.
    CLI::Option* traceOption = cli.add_flag("--trace", trace, "where an exchange's time goes, at BAUD")
                                   ->excludes(threadsOption)
                                   ->excludes(roundsOption);
    // A name without dashes makes this a positional argument. It needs --trace, so a stray number
    // on a comparison run is an error.
    bench::Within(cli.add_option("BAUD", traceBaud, "the line's pace (0, the default: unpaced)"), 0, INT_MAX)
        ->type_name("")
        ->needs(traceOption);
    // Serves both the check of the argument and the lookup after parsing, so an accepted word
    // always has a mode.
    const std::map<std::string, LinkAffinityMode> affinities = {{"off", LinkAffinityMode::Off},
                                                                {"threads", LinkAffinityMode::LinkThreads}};
    CLI::Option* affinityOption = cli.add_option("AFFINITY", traceAffinity,
                                                 "off: no CPU affinity; threads: only the link's threads on their CPU\n"
                                                 "(default: the link's threads on a CPU the opener keeps off)")
                                      ->check(CLI::IsMember(affinities).description(""))
                                      ->type_name("off|threads")
                                      ->needs(traceOption);
    if (const auto status = bench::ParseBenchCommandLine(cli, argc, argv))
        return *status;
    // Only when the word was given: at() throws for a key that is not in the map, and the
    // untouched string is not one.
    if (affinityOption->count() > 0)
        LinkAffinity::SetMode(affinities.at(traceAffinity));
    return trace ? Trace(traceBaud) : Compare(rounds);
}
