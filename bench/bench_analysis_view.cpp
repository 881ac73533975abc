// What the analysis view costs. The history's append, per sample, beside a
// plain store of the same entry into an array (the floor: a copy), with the
// allocations of each; and one redraw of the view with 4 x 18,000 points
// (four value axes, two cursors) beside a bare QCustomPlot drawing the same
// four graphs on one axis, at the same size. Prints figures, asserts nothing.
#include "BenchCommandLine.h"
#include "monitor/AnalysisPlot.h"
#include "monitor/SampleHistory.h"
#include "tests/support/CountingNew.h"

#include <QApplication>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPoints = 18'000;  // 30 minutes at 100 ms

// Times are nanoseconds divided by the caller's scale, while allocations are per round and
// unscaled: for a batch of 10,000 appends the times are per sample, the allocations per 10,000
// samples.
struct Figures {
    double median, p99, allocations;
};

// The candidates take turns, so that a load change on the machine hits all alike.
std::vector<Figures> MeasureInTurns(int rounds, int warmup, std::vector<std::function<void()>> runs, double scale)
{
    // Untimed rounds first, so that cold caches and first-use set-up stay out of the figures.
    for (int i = 0; i < warmup; ++i)
        for (auto& r : runs)
            r();
    std::vector<std::vector<double>> times(runs.size());
    std::vector<long> allocations(runs.size());
    for (int i = 0; i < rounds; ++i) {
        for (size_t k = 0; k < runs.size(); ++k) {
            // The allocation counter is read outside the two clock readings, so reading it adds
            // nothing to the time.
            const long before = g_allocations.load();
            const auto t0 = Clock::now();
            runs[k]();
            times[k].push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / scale);
            allocations[k] += g_allocations.load() - before;
        }
    }
    std::vector<Figures> out;
    for (size_t k = 0; k < runs.size(); ++k) {
        std::sort(times[k].begin(), times[k].end());
        // Indexes into the sorted times: 200 rounds give entries 100 and 198, 20 rounds give 10
        // and 19, the slowest. At least one round is needed, or the vectors are empty here; the
        // callers pass 200 or a count raised to 20.
        out.push_back({times[k][times[k].size() / 2], times[k][times[k].size() * 99 / 100],
                       static_cast<double>(allocations[k]) / rounds});
    }
    return out;
}

void BenchAppend()
{
    // A single append is too short to time by itself; over 10,000 of them the cost of reading the
    // clock all but vanishes.
    constexpr int kBatch = 10'000;
    CSampleHistory history;
    std::unique_ptr<CSampleHistory::Entry[]> plain(new CSampleHistory::Entry[CSampleHistory::kDefaultCapacity]);
    size_t next = 0;
    // The filling and both candidates advance this one counter, captured by reference, so
    // timestamps keep rising in the history however the turns fall. Its low two bits pick channels
    // 1 to 4.
    int64_t t = 0;
    // Filled first: the steady state drops the oldest at every append.
    for (size_t i = 0; i < history.Capacity(); ++i)
        history.Append(5, static_cast<int32_t>(i), t++);
    const auto figures =
        MeasureInTurns(200, 5,
                       {[&] {
                            for (int i = 0; i < kBatch; ++i, ++t)
                                history.Append(1 + static_cast<int>(t & 3), static_cast<int32_t>(t * 7), t);
                        },
                        [&] {
                            for (int i = 0; i < kBatch; ++i, ++t) {
                                plain[next] = {t, static_cast<int32_t>(t * 7), 1 + static_cast<int>(t & 3)};
                                // Wraps by comparison rather than by a division, which keeps the
                                // floor cheap; next stays below the capacity, so plain[next] is
                                // within the array.
                                next = next + 1 == CSampleHistory::kDefaultCapacity ? 0 : next + 1;
                            }
                        }},
                       kBatch);
    // Keep the stores observable.
    volatile int32_t sink = history.At(0).value + plain[next].value;
    (void)sink;
    std::printf("history append, full ring of %zu (ns per sample; allocations per %d samples)\n", history.Capacity(),
                kBatch);
    std::printf("  %-34s median %6.2f  p99 %6.2f  allocations %.1f\n", "CSampleHistory::Append", figures[0].median,
                figures[0].p99, figures[0].allocations);
    std::printf("  %-34s median %6.2f  p99 %6.2f  allocations %.1f\n", "plain store into an array (floor)",
                figures[1].median, figures[1].p99, figures[1].allocations);
}

void BenchRedraw(int rounds)
{
    // A ringing response per channel, one sample each 100 ms.
    std::array<CSampleHistory::Series, 4> series;
    for (size_t c = 0; c < series.size(); ++c) {
        for (int i = 0; i < kPoints; ++i) {
            series[c].timeMs.push_back(100LL * i + static_cast<int64_t>(c) * 3);
            const double phase = i % 100;
            // A step response whose target flips every 100 samples (10 s): it starts each step at
            // the channel's offset, since 1 - exp(0) * cos(0) is 0, and rings until it settles
            // near -600 or +600 plus that offset. Channel index 3 is shifted by 120, so its second
            // step settles near 720.
            series[c].value.push_back(
                static_cast<int32_t>(600 * ((i / 100) % 2 ? 1 : -1) * (1 - std::exp(-phase / 8) * std::cos(phase)) +
                                     40.0 * static_cast<double>(c)));
        }
    }
    const QSize size(1000, 450);

    CAnalysisPlot view;
    std::array<CAnalysisPlot::Channel, 4> channels;
    const QColor colors[4] = {Qt::yellow, Qt::green, Qt::white, Qt::red};
    // The view is handed the addresses of the series; they are declared before it and so are
    // destroyed after it.
    for (size_t c = 0; c < 4; ++c)
        channels[c] = {static_cast<int>(c + 4), QStringLiteral("CN%1").arg(c + 1), colors[c], 1, c == 2, &series[c]};
    view.SetChannels(channels);
    view.Fit();
    // Cursors at 10 and 20 minutes, both inside the 30 minutes that were filled in.
    view.SetCursor(0, 600'000);
    view.SetCursor(1, 1'200'000);
    view.resize(size);
    view.show();

    QCustomPlot bare;
    for (size_t c = 0; c < 4; ++c) {
        QCPGraph* g = bare.addGraph();
        g->setPen(QPen(colors[c]));
        QVector<QCPGraphData> points(kPoints);
        for (int i = 0; i < kPoints; ++i)
            points[i] = {static_cast<double>(series[c].timeMs[static_cast<size_t>(i)]) / 1000,
                         static_cast<double>(series[c].value[static_cast<size_t>(i)])};
        // The true says that the points are already sorted by key, which holds as time rises by
        // 0.1 s a point; QCustomPlot then skips its sort.
        g->data()->set(points, true);
    }
    bare.rescaleAxes();
    bare.resize(size);
    bare.show();
    // Lets the pending show and resize events run now, not during the first redraws.
    QApplication::processEvents();

    // An immediate refresh repaints the widget within the replot call, so the paint falls inside
    // the timed span; a queued one would leave it to the event loop. The scale of 1000 turns
    // nanoseconds into microseconds.
    const auto figures = MeasureInTurns(
        rounds, 20,
        {[&] { view.replot(QCustomPlot::rpImmediateRefresh); }, [&] { bare.replot(QCustomPlot::rpImmediateRefresh); }},
        1000);
    std::printf("redraw of 4 x %d points at %dx%d (us per redraw)\n", kPoints, size.width(), size.height());
    std::printf("  %-34s median %8.1f  p99 %8.1f  allocations %.0f\n", "analysis view (4 axes, 2 cursors)",
                figures[0].median, figures[0].p99, figures[0].allocations);
    std::printf("  %-34s median %8.1f  p99 %8.1f  allocations %.0f\n", "bare QCustomPlot, same graphs",
                figures[1].median, figures[1].p99, figures[1].allocations);
    std::printf("  ratio view / bare (median): %.2f\n", figures[0].median / figures[1].median);
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 200;
    CLI::App cli{"", "bench_analysis_view"};
    cli.footer(
        "Times the history's append per sample beside a plain array store, with the allocations\n"
        "of each, then ROUNDS redraws of the analysis view with 4 x 18,000 points beside a bare\n"
        "QCustomPlot drawing the same four graphs.");
    bench::AtLeast(cli.add_option("ROUNDS", rounds, "redraws timed (default 200, at least 20)")->type_name(""), 20);
    if (const auto status = bench::ParseBenchCommandLine(cli, argc, argv))
        return *status;
    // QApplication picks its platform when constructed, so this has to come first. A platform set
    // by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchAppend();
    BenchRedraw(rounds);
    return 0;
}
