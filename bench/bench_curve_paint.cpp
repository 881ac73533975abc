// What one paint of the curve plot costs: four channels of 101 points at the
// main window's size, beside the floor, a bare QPainter that fills the same
// image and draws the same four polylines. Median and 99th percentile per
// paint, and the allocations per paint. Prints figures, asserts nothing.
#include "app/DriveLink.h"
#include "app/ServoMainDlg.h"
#include "monitor/CurveCtrl.h"
#include "tests/support/CountingNew.h"
#include "platform/qt/QtMessageSink.h"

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
#include <new>
#include <vector>


namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double medianUs, p99Us, allocationsPerPaint;
};

// The paints take turns, so that a load change on the machine hits all alike.
template <class... Paint>
std::vector<Figures> MeasureInTurns(int rounds, Paint&... paint)
{
    constexpr size_t n = sizeof...(Paint);
    std::function<void()> paints[n] = {paint...};
    for (int i = 0; i < 50; ++i)
        for (auto& p : paints)
            p();
    std::vector<double> us[n];
    long allocations[n] = {};
    for (int i = 0; i < rounds; ++i) {
        for (size_t k = 0; k < n; ++k) {
            const long before = g_allocations.load();
            const auto t0 = Clock::now();
            paints[k]();
            us[k].push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            allocations[k] += g_allocations.load() - before;
        }
    }
    std::vector<Figures> figures;
    for (size_t k = 0; k < n; ++k) {
        std::sort(us[k].begin(), us[k].end());
        figures.push_back({us[k][us[k].size() / 2], us[k][us[k].size() * 99 / 100],
                           static_cast<double>(allocations[k]) / rounds});
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("ARDEL_NO_SYSTEM_PORTS", "1", 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(100, std::atoi(argv[1])) : 2000;

    // The plot as the main window lays it out.
    CDriveLink link(QtMessageSink::Instance());
    CServoMainDlg dlg(link);
    SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return IDOK; });
    dlg.Create();
    dlg.show();
    for (int i = 0; i < 20; ++i)
        app.processEvents();
    CCurveCtrl& curve = *dlg.Curve();
    curve.CacheClientRect();

    const MonitorSignal shown[4] = {MonitorSignal::PosCmd, MonitorSignal::RealPos, MonitorSignal::RealVel,
                                      MonitorSignal::PosError};
    int32_t max[4], min[4], average[4];
    curve.m_nPoints = 101;  // 10 s at 100 ms
    curve.m_nMsPerDivision = 500;
    curve.m_nSamplePeriodMs = 100;
    for (int c = 0; c < 4; ++c) {
        curve.SetChannelSignal(c, static_cast<int>(shown[c]));
        curve.m_strLabel[c] = QString::fromUtf8(SignalAt(static_cast<int>(shown[c])).name);
        curve.m_nPenWidth[c] = c + 1;
        int32_t samples[101];
        for (int i = 0; i < 101; ++i)
            samples[i] = static_cast<int32_t>(std::lround(1000.0 * (c + 1) * std::sin(0.07 * i * (c + 1))));
        curve.UpdateChannel(samples, 101, max, min, average, c);
    }

    // The same points, as the control computes them, for the floor.
    const CurveRect plot = curve::PlotRect(curve.m_rcClient, curve.m_nActiveChannels);
    std::vector<QPolygon> lines(4);
    for (int c = 0; c < 4; ++c) {
        const curve::Scale s = curve::ScaleFor(static_cast<ScaleMode>(curve.m_nScaleMode[c]), curve.m_nMax[c],
                                               curve.m_nMin[c], plot);
        for (int i = 0; i < 101; ++i) {
            const CurvePoint p = curve::SamplePoint(plot, s, i, 100, 10000, curve.m_aSamples[c][i]);
            lines[static_cast<size_t>(c)] << QPoint(p.x, p.y);
        }
    }

    QImage image;
    QImage target(curve.m_rcClient.Width(), curve.m_rcClient.Height(), QImage::Format_RGB32);
    auto renderPaint = [&] {
        curve.Render(image);
        QPainter out(&target);
        out.drawImage(0, 0, image);
    };
    auto widgetPaint = [&] { curve.repaint(); };
    QImage floorImage(curve.m_rcClient.Width(), curve.m_rcClient.Height(), QImage::Format_RGB32);
    auto floorPaint = [&] {
        QPainter painter(&floorImage);
        painter.fillRect(floorImage.rect(), QColor(46, 89, 121));
        for (int c = 0; c < 4; ++c) {
            painter.setPen(QPen(QColor(255, 255, 0), c + 1));
            painter.drawPolyline(lines[static_cast<size_t>(c)]);
        }
        painter.end();
        QPainter out(&target);
        out.drawImage(0, 0, floorImage);
    };
    const std::vector<Figures> f = MeasureInTurns(rounds, renderPaint, widgetPaint, floorPaint);
    const Figures& render = f[0];
    const Figures& widget = f[1];
    const Figures& floor = f[2];

    std::printf("curve plot paint, %dx%d, 4 channels x 101 points, %d paints each\n", curve.m_rcClient.Width(),
                curve.m_rcClient.Height(), rounds);
    std::printf("%-44s %10s %10s %12s\n", "", "median us", "p99 us", "allocs/paint");
    std::printf("%-44s %10.1f %10.1f %12.1f\n", "CCurveCtrl::Render + copy", render.medianUs, render.p99Us,
                render.allocationsPerPaint);
    std::printf("%-44s %10.1f %10.1f %12.1f\n", "CCurveCtrl repaint (widget, offscreen)", widget.medianUs,
                widget.p99Us, widget.allocationsPerPaint);
    std::printf("%-44s %10.1f %10.1f %12.1f\n", "floor: fill + 4 polylines + copy", floor.medianUs, floor.p99Us,
                floor.allocationsPerPaint);
    std::printf("ratio render/floor: median %.2fx, p99 %.2fx (goal: within 2x)\n", render.medianUs / floor.medianUs,
                render.p99Us / floor.p99Us);
    dlg.DestroyWindow();
    return 0;
}
