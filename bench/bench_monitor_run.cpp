// Monitoring four channels (two of them pair signals: six registers a tick)
// at 100 ms against the simulated drive on a pseudo-terminal paced at 57600
// baud, through the real link and main window: ticks fired and lost, plot
// paints per tick, samples per signal, and CPU apart: the window's thread,
// the link's threads, and the simulated drive (a child process, forked before
// any thread starts). The window shown, then the same run with it hidden.
// On a real X display (DISPLAY set, as under xvfb-run) the window is drawn
// there; without one on the offscreen platform.
// Usage: bench_monitor_run [seconds, default 60]
#include "BenchCommandLine.h"
#include "link/DriveLink.h"
#include "app/ServoMainDlg.h"
#include "app/ServoMainDlgIds.h"
#include "monitor/CurveCtrl.h"
#include "platform/qt/QtMessageSink.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads a POSIX clock in seconds. The callers pass CPU-time clocks and use the difference of two
// readings.
double ClockSeconds(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// User and system time of another process, from /proc.
double ChildCpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold spaces or parentheses, so
    // counting fields is reliable only after the last one. An unreadable file leaves the text
    // empty and gives 0.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Fields after the command: state is field 3; utime and stime are 14 and 15.
    size_t at = close + 2;
    // Starts at the state, two characters past the parenthesis, and hops over 11 spaces to stand
    // on utime, field 14.
    for (int field = 3; field < 14 && at != std::string::npos; ++field)
        at = stat.find(' ', at) + 1;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    char* end = nullptr;
    // The first strtod leaves end just past utime; the second skips the space there and reads
    // stime. At 100 ticks a second, 230 and 20 make 2.5 s.
    const double user = std::strtod(stat.c_str() + at, &end);
    const double system = std::strtod(end, nullptr);
    return (user + system) / ticks;
}

// Voluntary and involuntary switches of all this process's threads together; the forked drive is
// not among them.
long ContextSwitches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// Counts the monitor's timer ticks, and those a busy bus loses.
class CountingMainDlg : public CServoMainDlg {
public:
    using CServoMainDlg::CServoMainDlg;
    long m_nTicks = 0;
    long m_nLost = 0;

protected:
    // The bus is looked at before the base class handles the tick, so nothing that handler does
    // can make its own tick count as lost. Both counters run on through the phases, and measure
    // takes differences.
    void OnTimer(int id) override
    {
        if (id == kMonitorTimer) {
            ++m_nTicks;
            if (!ScreenLink().BusFree())
                ++m_nLost;
        }
        CServoMainDlg::OnTimer(id);
    }
};

// Installed on the curve plot as an event filter, it sees the plot's events before the plot does.
// Returning false passes them on, so the plot still paints.
class PaintCounter : public QObject {
public:
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Waits in a nested event loop, so timers, paints and queued calls go on being handled; a plain
// sleep would stall the very window being measured. The precise timer avoids the few per cent of
// slack that Qt's coarse timers allow.
void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The percentages are CPU time over wall time, relative to one core: 1.8 s of CPU in 60 s is 3 %.
// The link's share sums several threads and the drive's is a whole process.
struct Phase {
    double seconds = 0;
    double windowPercent = 0;  // this (the window's) thread
    double linkPercent = 0;    // the process's other threads: the link's
    double drivePercent = 0;   // the simulated drive's process
    long ticks = 0, lost = 0, paints = 0;
    double switchesPerTick = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    int seconds = 60;
    CLI::App cli{"", "bench_monitor_run"};
    cli.footer(
        "Monitors four channels at 100 ms for SECONDS against the simulated drive on a\n"
        "pseudo-terminal paced at 57600 baud, through the link and the main window, shown and then\n"
        "hidden: ticks fired and lost, paints per tick, samples per signal, CPU of each side.\n"
        "Draws on the X display in $DISPLAY (as under xvfb-run), offscreen without one.");
    bench::AtLeast(cli.add_option("SECONDS", seconds, "seconds of each run (default 60, at least 1)")->type_name(""),
                   1);
    if (const auto status = bench::ParseBenchCommandLine(cli, argc, argv))
        return *status;
    setenv("ARDEL_NO_SYSTEM_PORTS", "1", 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    SimDrive drive;
    SimDriveServer server(drive);
    // Opened before the fork, so that the parent knows the path to connect to and the child
    // inherits the open terminal.
    const std::string path = server.OpenPty();
    if (path.empty()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    server.SetWirePacing(kDefaultBaud);
    // fork copies unwritten stdio buffers too; flushing first leaves no text that both processes
    // could write.
    std::fflush(nullptr);
    const pid_t drivePid = fork();
    if (drivePid < 0) {
        std::perror("fork");
        return 1;
    }
    // Only the thread that calls fork exists in the child, so the server is started here, on the
    // child's copy, and not before. The loop is needed because pause returns after a handled
    // signal.
    if (drivePid == 0) {
        server.Start();
        for (;;)
            pause();  // until the parent kills it
    }

    // Declared outside the block so that it outlives it: dialog, link and application are
    // destroyed at the block's end, in that order, while the drive process is still running.
    int status = 0;
    {
        QApplication app(argc, argv);
        CDriveLink link(QtMessageSink::Instance());
        link.SetPreferredPorts({path});
        CountingMainDlg dlg(link);
        long samples[kSignalCount] = {};
        // Counts the sample under the signal that its address belongs to, then passes the address
        // on to the monitor.
        dlg.ReceiveHandler().SetMonitorHook([&](int address) {
            ++samples[static_cast<int>(SignalSampledAt(address))];
            dlg.Monitor().OnMonitorSample(address);
        });
        dlg.Create();
        dlg.show();
        // Waits up to 500 x 10 ms, about 5 s, for the link to come up, handling events meanwhile,
        // and stops as soon as it has.
        for (int i = 0; i < 500 && link.State().LinkFlag() != 1; ++i)
            RunFor(10);
        if (link.State().LinkFlag() != 1) {
            std::fprintf(stderr, "the simulated drive did not answer\n");
            status = 1;
        } else {
            const MonitorSignal shown[4] = {MonitorSignal::PosCmd, MonitorSignal::RealPos, MonitorSignal::RealVel,
                                            MonitorSignal::PosError};
            // The signal's number serves as the combo box index, so the entries must stand in the
            // order of MonitorSignal.
            for (int c = 0; c < 4; ++c)
                qobject_cast<QComboBox*>(dlg.GetDlgItem(MainIds::kSignalCombos[static_cast<size_t>(c)]))
                    ->setCurrentIndex(static_cast<int>(shown[c]));
            PaintCounter counter;
            dlg.Monitor().Curve()->installEventFilter(&counter);
            // Lets the work set off by the new selections die down before the first baseline is
            // read.
            RunFor(500);

            // Measures one phase as differences of running totals. Monitoring must be off on
            // entry, since the toggle is what starts it; the second toggle leaves it off for the
            // next phase.
            auto measure = [&](int ms, bool monitoring) {
                Phase p;
                QElapsedTimer wall;
                // The process clock is read first here and last at the end, so its span encloses
                // the thread's and the remainder, the link's share, does not come out negative.
                const double process0 = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
                const double thread0 = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
                const double drive0 = ChildCpuSeconds(drivePid);
                const long ticks0 = dlg.m_nTicks, lost0 = dlg.m_nLost, paints0 = counter.paints;
                const long switches0 = ContextSwitches();
                wall.start();
                if (monitoring)
                    dlg.Monitor().ToggleMonitor();
                RunFor(ms);
                if (monitoring)
                    dlg.Monitor().ToggleMonitor();
                // Read after the second toggle, so the divisor covers starting and stopping as
                // well and is a little more than ms.
                p.seconds = static_cast<double>(wall.nsecsElapsed()) * 1e-9;
                const double thread = ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
                const double process = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
                p.windowPercent = 100.0 * thread / p.seconds;
                p.linkPercent = 100.0 * (process - thread) / p.seconds;
                p.drivePercent = 100.0 * (ChildCpuSeconds(drivePid) - drive0) / p.seconds;
                p.ticks = dlg.m_nTicks - ticks0;
                p.lost = dlg.m_nLost - lost0;
                p.paints = counter.paints - paints0;
                // A phase without monitor ticks gives 0 here instead of a division by zero.
                p.switchesPerTick =
                    p.ticks ? static_cast<double>(ContextSwitches() - switches0) / static_cast<double>(p.ticks) : 0;
                RunFor(200);  // the last answers land
                return p;
            };

            // The idle baseline is capped at 10 s: 60 gives 10,000 ms, 3 gives 3,000.
            const Phase idle = measure(std::min(10, seconds) * 1000, false);
            const Phase visible = measure(seconds * 1000, true);
            // A snapshot, because the hidden run goes on adding to the same counters.
            long shownSamples[kSignalCount];
            std::copy(std::begin(samples), std::end(samples), shownSamples);
            dlg.hide();
            // Hiding is dealt with before the hidden run reads its baselines.
            RunFor(200);
            const Phase hidden = measure(seconds * 1000, true);

            std::printf(
                "monitoring 4 channels (Pos Cmd, Real Pos, Real Vel, Pos Error: 6 registers a tick) at %d ms,\n"
                "simulated drive paced at %d baud on a pseudo-terminal, %d s; window on the %s platform\n",
                dlg.Monitor().SamplePeriodMs(), kDefaultBaud, seconds, qPrintable(QGuiApplication::platformName()));
            std::printf("  retries %llu\n", static_cast<unsigned long long>(link.Scheduler().Retries()));
            for (MonitorSignal s : shown)
                std::printf("  samples of %-10s %ld (window shown)\n", SignalAt(static_cast<int>(s)).name,
                            shownSamples[static_cast<int>(s)]);
            std::printf(
                "CPU in %% of a core: window = the window's thread; link = the process's other threads;\n"
                "drive = the simulated drive's process\n");
            std::printf("%-26s %7s %6s %5s %7s %9s %7s %7s %7s %9s\n", "", "seconds", "ticks", "lost", "paints",
                        "paint/tick", "window", "link", "drive", "cs/tick");
            auto row = [](const char* name, const Phase& p) {
                std::printf("%-26s %7.1f %6ld %5ld %7ld %9.2f %7.2f %7.2f %7.2f %9.1f\n", name, p.seconds, p.ticks,
                            p.lost, p.paints,
                            p.ticks ? static_cast<double>(p.paints) / static_cast<double>(p.ticks) : 0.0,
                            p.windowPercent, p.linkPercent, p.drivePercent, p.switchesPerTick);
            };
            row("connected, idle", idle);
            row("monitoring, window shown", visible);
            row("monitoring, window hidden", hidden);
            // A ratio whose hidden side is 0 prints as 0.00. With 3 % and 2 % shown against 1.5 %
            // and 1 % hidden, both come out at 2.00.
            std::printf(
                "window shown/hidden: window thread %.2fx, window + link %.2fx "
                "(goals: window at most 3 %%, at most 2x hidden; 1.00 paints a tick; 0 lost)\n",
                hidden.windowPercent > 0 ? visible.windowPercent / hidden.windowPercent : 0.0,
                hidden.windowPercent + hidden.linkPercent > 0
                    ? (visible.windowPercent + visible.linkPercent) / (hidden.windowPercent + hidden.linkPercent)
                    : 0.0);
            // The counter goes at the end of this block, while the plot lives on with the dialog.
            dlg.Monitor().Curve()->removeEventFilter(&counter);
        }
        dlg.DestroyWindow();
    }
    // The child loops until it is killed; waitpid then reaps it, so no zombie is left.
    kill(drivePid, SIGKILL);
    waitpid(drivePid, nullptr, 0);
    return status;
}
