// What a monitor tick's painting of the curve plot costs: four channels of
// 101 points at the main window's size, each updated with a new sample (the
// data step), then the paint the window asks for once the tick is in. Beside
// it the floor: a bare widget of the same size whose paint fills its area and
// draws the same four polylines straight into the widget. Median and 99th
// percentile per tick, allocations per tick. Prints figures, asserts nothing.
//   bench_curve_paint [TICKS]   (default 2000)
#include "BenchCommandLine.h"
#include "link/DriveLink.h"
#include "app/ServoMainDlg.h"
#include "monitor/CurveCtrl.h"
#include "platform/qt/QtMessageSink.h"
#include "tests/support/CountingNew.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <new>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double medianUs, p99Us, allocationsPerTick;
};

// The ticks take turns, so that a load change on the machine hits all alike.
std::vector<Figures> MeasureInTurns(int rounds, std::vector<std::function<void()>> ticks)
{
    const size_t n = ticks.size();
    for (int i = 0; i < 50; ++i)
        for (auto& t : ticks)
            t();
    std::vector<std::vector<double>> us(n);
    std::vector<long> allocations(n);
    for (int i = 0; i < rounds; ++i) {
        for (size_t k = 0; k < n; ++k) {
            const long before = g_allocations.load();
            const auto t0 = Clock::now();
            ticks[k]();
            us[k].push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            allocations[k] += g_allocations.load() - before;
        }
    }
    std::vector<Figures> figures;
    for (size_t k = 0; k < n; ++k) {
        std::sort(us[k].begin(), us[k].end());
        figures.push_back(
            {us[k][us[k].size() / 2], us[k][us[k].size() * 99 / 100], static_cast<double>(allocations[k]) / rounds});
    }
    return figures;
}

// The floor: fill and four polylines, painted straight into the widget.
class BareWidget : public QWidget {
public:
    std::vector<QPolygon> lines;
    std::vector<int> widths;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(46, 89, 121));
        for (size_t c = 0; c < lines.size(); ++c) {
            painter.setPen(QPen(QColor(255, 255, 0), widths[c]));
            painter.drawPolyline(lines[c]);
        }
    }
};

// Four signals moving at their own pace; sample `t` of channel c.
int32_t Sample(int c, long t)
{
    return static_cast<int32_t>(std::lround(1000.0 * (c + 1) * std::sin(0.07 * static_cast<double>(t) * (c + 1))));
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 2000;
    CLI::App cli{"", "bench_curve_paint"};
    cli.footer(
        "Times TICKS monitor ticks of the curve plot at the main window's size: four channels of\n"
        "101 points each given a new sample, then the paint; beside a bare widget drawing the same\n"
        "four polylines. Median, 99th percentile and allocations per tick.\n"
        "Draws on the X display in $DISPLAY, offscreen without one.");
    bench::AtLeast(cli.add_option("TICKS", rounds, "ticks timed (default 2000, at least 100)")->type_name(""), 100);
    if (const auto status = bench::ParseBenchCommandLine(cli, argc, argv))
        return *status;
    setenv("ARDEL_NO_SYSTEM_PORTS", "1", 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // The plot as the main window lays it out.
    CDriveLink link(QtMessageSink::Instance());
    CServoMainDlg dlg(link);
    SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return IDOK; });
    dlg.Create();
    dlg.show();
    for (int i = 0; i < 20; ++i)
        app.processEvents();
    CCurveCtrl& curve = *dlg.Monitor().Curve();
    curve.CacheClientRect();

    const MonitorSignal shown[4] = {MonitorSignal::PosCmd, MonitorSignal::RealPos, MonitorSignal::RealVel,
                                    MonitorSignal::PosError};
    curve.Data().m_nPoints = 101;  // 10 s at 100 ms
    curve.Data().m_nMsPerDivision = 500;
    curve.Data().m_nSamplePeriodMs = 100;
    for (int c = 0; c < 4; ++c) {
        curve.Data().SetChannelSignal(c, static_cast<int>(shown[c]));
        curve.m_strLabel[c] = QString::fromUtf8(SignalAt(static_cast<int>(shown[c])).name);
        curve.Data().m_nPenWidth[c] = c + 1;
    }

    // A tick: each channel's window moves on by one sample; then one paint.
    long t = 0;
    int32_t window[4][101];
    int32_t max[4], min[4], average[4];
    long scaleChanges = 0;
    auto updateChannels = [&] {
        ++t;
        for (int c = 0; c < 4; ++c) {
            for (int i = 0; i < 101; ++i)
                window[c][i] = Sample(c, t + i);
            const int32_t before[2] = {curve.Data().m_nMax[c], curve.Data().m_nMin[c]};
            curve.Data().UpdateChannel(window[c], 101, max, min, average, c);
            scaleChanges += before[0] != curve.Data().m_nMax[c] || before[1] != curve.Data().m_nMin[c];
        }
    };
    updateChannels();
    auto plotTick = [&] {
        updateChannels();
        curve.UpdateIfStale();
        curve.repaint();  // the paint the update asks for, at once rather than at the next event
    };
    QImage image;
    auto renderTick = [&] {
        updateChannels();
        curve.Render(image);
    };

    // The floor's polylines: the same points, as the plot computes them.
    const CurveRect plot = curve::PlotRect(curve.Data().m_rcClient, curve.Data().m_nActiveChannels);
    QWidget floorWindow;
    auto* bare = new BareWidget;
    bare->setParent(&floorWindow);
    bare->setAttribute(Qt::WA_OpaquePaintEvent);
    bare->setGeometry(0, 0, curve.Data().m_rcClient.Width(), curve.Data().m_rcClient.Height());
    floorWindow.resize(bare->size());
    floorWindow.show();
    for (int i = 0; i < 20; ++i)
        app.processEvents();
    bare->lines.resize(4);
    for (int c = 0; c < 4; ++c)
        bare->widths.push_back(c + 1);
    long floorT = 0;
    auto floorTick = [&] {
        ++floorT;
        for (int c = 0; c < 4; ++c) {
            QPolygon& line = bare->lines[static_cast<size_t>(c)];
            line.resize(101);
            int32_t hi = Sample(c, floorT), lo = hi;
            for (int i = 0; i < 101; ++i) {
                hi = std::max(hi, Sample(c, floorT + i));
                lo = std::min(lo, Sample(c, floorT + i));
            }
            const curve::Scale s = curve::ScaleFor(static_cast<ScaleMode>(curve.Data().m_nScaleMode[c]), hi, lo, plot);
            for (int i = 0; i < 101; ++i) {
                const CurvePoint p = curve::SamplePoint(plot, s, i, 100, 10000, Sample(c, floorT + i));
                line.setPoint(i, p.x, p.y);
            }
        }
        bare->repaint();
    };

    const std::vector<Figures> f = MeasureInTurns(rounds, {plotTick, floorTick, renderTick});
    const Figures& tick = f[0];
    const Figures& floor = f[1];
    const Figures& render = f[2];

    std::printf("monitor tick of the curve plot on %s, %dx%d, 4 channels x 101 points, %d ticks each\n",
                qPrintable(QGuiApplication::platformName()), curve.Data().m_rcClient.Width(),
                curve.Data().m_rcClient.Height(), rounds);
    std::printf("a scale changed in %.0f %% of the channel updates\n",
                100.0 * static_cast<double>(scaleChanges) / (4.0 * static_cast<double>(t)));
    std::printf("%-58s %10s %10s %12s\n", "", "median us", "p99 us", "allocs/tick");
    std::printf("%-58s %10.1f %10.1f %12.1f\n", "tick: 4 x UpdateChannel + one widget paint", tick.medianUs, tick.p99Us,
                tick.allocationsPerTick);
    std::printf("%-58s %10.1f %10.1f %12.1f\n", "floor: points + bare widget paint (fill, 4 polylines)", floor.medianUs,
                floor.p99Us, floor.allocationsPerTick);
    std::printf("%-58s %10.1f %10.1f %12.1f\n", "4 x UpdateChannel + Render into an image (PNG save)", render.medianUs,
                render.p99Us, render.allocationsPerTick);
    std::printf("tick/floor: median %.2fx, p99 %.2fx (goal: at most 1.3x)\n", tick.medianUs / floor.medianUs,
                tick.p99Us / floor.p99Us);
    dlg.DestroyWindow();
    return 0;
}
