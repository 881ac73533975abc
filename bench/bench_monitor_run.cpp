// Monitoring four channels (two of them pair signals: six registers a tick)
// at 100 ms against the simulated drive on a pseudo-terminal paced at 57600
// baud, through the real link and main window: ticks fired and lost, samples
// per signal and the CPU of the whole process (the simulated drive's thread
// included), beside the same process connected and idle.
// Usage: bench_monitor_run [seconds, default 60]
#include "app/DriveLink.h"
#include "app/ServoMainDlg.h"
#include "app/ServoMainDlgIds.h"
#include "platform/qt/QtMessageSink.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <ctime>

namespace {

double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Counts the monitor's timer ticks, and those a busy bus loses.
class CountingMainDlg : public CServoMainDlg {
public:
    using CServoMainDlg::CServoMainDlg;
    long m_nTicks = 0;
    long m_nLost = 0;

protected:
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

void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Phase {
    double seconds, cpuPercent;
};

template <class Body>
Phase Measure(int ms, Body&& body)
{
    QElapsedTimer wall;
    const double cpu0 = ProcessCpuSeconds();
    wall.start();
    body(ms);
    const double seconds = static_cast<double>(wall.nsecsElapsed()) * 1e-9;
    return {seconds, 100.0 * (ProcessCpuSeconds() - cpu0) / seconds};
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("ARDEL_NO_SYSTEM_PORTS", "1", 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;

    SimDrive drive;
    SimDriveServer server(drive);
    const std::string path = server.OpenPty();
    if (path.empty()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    server.SetWirePacing(kDefaultBaud);
    server.Start();

    CDriveLink link(QtMessageSink::Instance());
    link.preferredPorts = {path};
    CountingMainDlg dlg(link);
    long samples[kSignalCount] = {};
    dlg.ReceiveHandler().SetMonitorHook([&](int address) {
        ++samples[static_cast<int>(SignalSampledAt(address))];
        dlg.OnMonitorSample(address);
    });
    dlg.Create();
    dlg.show();
    for (int i = 0; i < 500 && link.state.LinkFlag() != 1; ++i)
        RunFor(10);
    if (link.state.LinkFlag() != 1) {
        std::fprintf(stderr, "the simulated drive did not answer\n");
        return 1;
    }

    const MonitorSignal shown[4] = {MonitorSignal::PosCmd, MonitorSignal::RealPos, MonitorSignal::RealVel,
                                    MonitorSignal::PosError};
    for (int c = 0; c < 4; ++c)
        qobject_cast<QComboBox*>(dlg.GetDlgItem(MainIds::kSignalCombos[static_cast<size_t>(c)]))
            ->setCurrentIndex(static_cast<int>(shown[c]));

    const int idleMs = std::min(10, seconds) * 1000;
    const Phase idle = Measure(idleMs, RunFor);
    const uint64_t answersBefore = server.AnswersSent();
    const Phase monitoring = Measure(seconds * 1000, [&](int ms) {
        dlg.ToggleMonitor();
        RunFor(ms);
        dlg.ToggleMonitor();
    });
    RunFor(200);
    const uint64_t answers = server.AnswersSent() - answersBefore;
    const long ticks = dlg.m_nTicks, lost = dlg.m_nLost;
    long shownSamples[kSignalCount];
    std::copy(std::begin(samples), std::end(samples), shownSamples);

    // The same with the window hidden: the link and the sample hook without painting.
    dlg.hide();
    const int hiddenMs = std::min(10, seconds) * 1000;
    const Phase hidden = Measure(hiddenMs, [&](int ms) {
        dlg.ToggleMonitor();
        RunFor(ms);
        dlg.ToggleMonitor();
    });

    std::printf("monitoring 4 channels (Pos Cmd, Real Pos, Real Vel, Pos Error: 6 registers a tick) at %d ms,\n"
                "simulated drive paced at %d baud on a pseudo-terminal, %d s\n",
                dlg.m_nSamplePeriodMs, kDefaultBaud, seconds);
    std::printf("  ticks fired %ld (expected about %d), ticks lost %ld (goal 0)\n", ticks,
                seconds * 1000 / dlg.m_nSamplePeriodMs, lost);
    std::printf("  answers %llu, retries %llu\n", static_cast<unsigned long long>(answers),
                static_cast<unsigned long long>(link.scheduler.Retries()));
    for (MonitorSignal s : shown)
        std::printf("  samples of %-10s %ld\n", SignalAt(static_cast<int>(s)).name,
                    shownSamples[static_cast<int>(s)]);
    std::printf("%-36s %10s %12s\n", "", "seconds", "CPU % core");
    std::printf("%-36s %10.1f %12.2f\n", "connected, idle", idle.seconds, idle.cpuPercent);
    std::printf("%-36s %10.1f %12.2f   (goal: under 5)\n", "monitoring, window shown", monitoring.seconds,
                monitoring.cpuPercent);
    std::printf("%-36s %10.1f %12.2f\n", "monitoring, window hidden (no paint)", hidden.seconds, hidden.cpuPercent);
    dlg.DestroyWindow();
    return 0;
}
