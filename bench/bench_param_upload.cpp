// "Para UpLoad" through the main window's own path (button, scheduler, poll
// worker, port, protocol thread, receive handling, upload step, progress
// window and its 500 ms close) against the simulated drive paced at the line
// rate, beside the wire limit plus that pause, a sweep as `ardelctl sweep`
// does it (the same 165 reads without a window), and libmodbus.
#include "BenchCommandLine.h"
#include "app/Connection.h"
#include "link/DriveLink.h"
#include "app/ServoMainDlg.h"
#include "app/ServoMainDlgIds.h"
#include "cli/DriveSession.h"
#include "params/ParamUpload.h"
#include "platform/qt/QtMessageSink.h"
#include "ServedDrive.h"

#include <modbus.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 5;
// Each byte takes ten bits on the line: a start bit, 8 data bits and a stop bit. Silence between
// frames is not counted, so the figure is a floor. The constant is a double, which keeps the
// division by the baud rate in main from truncating.
constexpr double kBitsPerExchange = 15 * 10;  // 8 request and 7 answer bytes, 8N1

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Takes the vector by value because it sorts it. An even count yields the upper of the two middle
// values, and no samples yield 0, which the table then shows for a measurement that did not
// succeed.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Handles events until `done` or `timeoutMs`; false on the time-out.
bool RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto t0 = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The condition is polled from a 1 ms timer inside a nested event loop, so window, link
        // and timer events keep running while waiting. A time measured around RunUntil can
        // therefore end about a millisecond after the condition became true.
        if (done() || Seconds(t0) * 1000 > timeoutMs)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    // Asked once more after the loop, so a condition that comes true right at the time-out still
    // counts as met. The predicate is thus called at least twice and must have no side effects.
    return done();
}

// Seconds per full upload through the window, median.
double WindowUpload(int baud)
{
    // Declared first and so destroyed last: the pseudo-terminal stays served until the dialog and
    // the link that use it are gone.
    const bench::ServedDrive served(baud);
    const std::string& path = served.pty;
    CDriveLink link(QtMessageSink::Instance());
    link.SetPreferredPorts({path});
    CServoMainDlg dlg(link);
    dlg.SetBaudRate(baud);
    dlg.Create();
    if (!RunUntil([&] { return link.State().LinkFlag() == 1; }, 5000)) {
        std::fprintf(stderr, "window: no link\n");
        return 0;
    }
    std::vector<double> times;
    auto* button = qobject_cast<QAbstractButton*>(dlg.GetDlgItem(MainIds::kParaUpload));
    for (int r = 0; r < kRuns; ++r) {
        // Lets requests still queued or on the wire finish first, so their time is not charged to
        // this run. The result is ignored: after 5 s the run starts anyway.
        RunUntil([&] { return link.Scheduler().PendingCount() == 0 && link.State().BusFree() == 1; }, 5000);
        const auto t0 = std::chrono::steady_clock::now();
        // The clock starts before the click, so the button's own handling is part of the measured
        // time.
        button->click();
        if (!RunUntil([&] { return !dlg.Upload().Running(); }, 30000)) {
            std::fprintf(stderr, "window: upload did not end\n");
            // The median is then taken over the runs that did finish, or is 0 if none did.
            break;
        }
        times.push_back(Seconds(t0));
        // A wrong answer count is reported but its time stays in the median, so a line on stderr
        // means the figure covers something other than a full upload.
        if (dlg.Upload().m_nAnswerCount != kRegisterCount)
            std::fprintf(stderr, "window: %d answers counted\n", dlg.Upload().m_nAnswerCount);
    }
    dlg.DestroyWindow();
    link.Release();
    return Median(times);
}

// One session serves all runs and is opened outside the timed part, so the figure holds the reads
// alone. A failed read returns 0 and discards the runs before it.
double Sweep(int baud)
{
    const bench::ServedDrive served(baud);
    const std::string& path = served.pty;
    CDriveSession session;
    std::string why;
    if (!session.Open(path, baud, 2, why)) {
        std::fprintf(stderr, "sweep: %s\n", why.c_str());
        return 0;
    }
    std::vector<int> all(kRegisterCount), values;
    for (int a = 0; a < kRegisterCount; ++a)
        all[static_cast<size_t>(a)] = a;
    std::vector<double> times;
    for (int r = 0; r < kRuns; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        if (session.Read(all, values) != CDriveSession::Result::Ok)
            return 0;
        times.push_back(Seconds(t0));
    }
    return Median(times);
}

// Opens the port once, outside the timed part, like Sweep. The slave address has to be set before
// the reads, since an RTU request carries it.
double Libmodbus(int baud)
{
    const bench::ServedDrive served(baud);
    const std::string& path = served.pty;
    modbus_t* ctx = modbus_new_rtu(path.c_str(), baud, 'N', 8, 1);
    modbus_set_slave(ctx, 1);
    if (modbus_connect(ctx) != 0) {
        modbus_free(ctx);
        return 0;
    }
    std::vector<double> times;
    for (int r = 0; r < kRuns; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        // One register per request, though Modbus allows a block read, so the peer puts the same
        // number and size of frames on the wire as the upload does.
        for (int a = 0; a < kRegisterCount; ++a) {
            uint16_t v;
            if (modbus_read_registers(ctx, a, 1, &v) != 1)
                break;
        }
        times.push_back(Seconds(t0));
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return Median(times);
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App cli{"", "bench_param_upload"};
    cli.footer(
        "Times \"Para UpLoad\" through the main window against the simulated drive paced at 57600 and\n"
        "115200 baud, beside the wire limit plus the progress window's close, a sweep as ardelctl does\n"
        "it, and libmodbus. Takes no arguments.");
    if (const auto status = bench::ParseBenchCommandLine(cli, argc, argv))
        return *status;
    setenv("ARDEL_NO_SYSTEM_PORTS", "1", 1);
    // Has to happen before QApplication is constructed, which is when Qt chooses its platform
    // plugin. A value the user has set is kept, so the window can be watched on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf("Para UpLoad: %d reads with the progress window and its %d ms close, median of %d runs, seconds\n",
                kRegisterCount, CParamUpload::kClosePauseMs, kRuns);
    std::printf("%-8s %10s %12s %8s %12s %10s %10s %12s\n", "baud", "window", "wire+pause", "ratio", "wire limit",
                "sweep", "libmodbus", "window-pause");
    for (int baud : {57600, 115200}) {
        const double window = WindowUpload(baud);
        const double sweep = Sweep(baud);
        const double lib = Libmodbus(baud);
        // With 165 registers at 57600 baud this is 165 * 150 / 57600 = 0.430 s, and 0.930 s with
        // the 500 ms pause; at 115200 baud it is 0.215 s and 0.715 s.
        const double wire = kRegisterCount * kBitsPerExchange / baud;
        const double pause = CParamUpload::kClosePauseMs / 1000.0;
        // A ratio near 1 means the window adds little beyond wire time and pause. The last column
        // takes the pause off, because the sweep and libmodbus figures contain none.
        std::printf("%-8d %10.3f %12.3f %8.3f %12.3f %10.3f %10.3f %12.3f\n", baud, window, wire + pause,
                    window / (wire + pause), wire, sweep, lib, window - pause);
    }
    return 0;
}
