// The analysis view's reload each second at 30 minutes of history (a full
// ring of 4 x 18,000 samples): the series of its four channels and of the
// step pairs' signals rebuilt by scanning the whole history, beside the same
// series brought up to date with only the second's new samples. Prints
// figures, asserts nothing.
#include "BenchCommandLine.h"
#include "monitor/SampleHistory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kChannels[] = {1, 2, 3, 4};
constexpr int kSignalsRead[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};  // four channels, three command/actual pairs
constexpr int kTicksPerSecond = 10;

int64_t g_timeMs = 0;

void OneSecondOfMonitoring(CSampleHistory& history)
{
    for (int tick = 0; tick < kTicksPerSecond; ++tick, g_timeMs += 100)
        for (int c : kChannels)
            history.Append(c, static_cast<int32_t>(g_timeMs % 977) - c, g_timeMs + c);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 200;
    CLI::App cli{"", "bench_analysis_reload"};
    cli.footer(
        "Fills the history with 30 minutes of four channels, then times ROUNDS reloads of the\n"
        "analysis view: its series rebuilt by scanning the whole history beside the same series\n"
        "brought up to date with only the second's new samples.");
    bench::AtLeast(cli.add_option("ROUNDS", rounds, "reloads timed (default 200, at least 20)")->type_name(""), 20);
    if (const auto status = bench::ParseBenchCommandLine(cli, argc, argv))
        return *status;
    CSampleHistory history;
    while (history.Size() < history.Capacity())
        OneSecondOfMonitoring(history);

    std::map<int, CHistorySeries> followed;
    for (int s : kSignalsRead)
        followed.try_emplace(s, s).first->second.Update(history);

    std::vector<double> full, incremental;
    size_t check = 0;
    for (int i = 0; i < rounds; ++i) {
        OneSecondOfMonitoring(history);
        // The two take turns, so that a load change on the machine hits both alike.
        auto t0 = Clock::now();
        for (int s : kSignalsRead)
            check += history.SeriesOf(s).timeMs.size();
        full.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        t0 = Clock::now();
        for (auto& [signal, series] : followed) {
            series.Update(history);
            check -= series.Series().timeMs.size();
        }
        incremental.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::printf("analysis view reload, %zu samples kept, %zu signals read, %d s of new samples per reload\n",
                history.Size(), std::size(kSignalsRead), 1);
    std::printf("  %-44s median %9.1f us\n", "full rebuild (SeriesOf per signal)", Median(full));
    std::printf("  %-44s median %9.1f us\n", "only the new samples (CHistorySeries)", Median(incremental));
    std::printf("  ratio full / incremental (median): %.1f\n", Median(full) / Median(incremental));
    std::printf("  series agree: %s\n", check == 0 ? "yes" : "NO");
    return check == 0 ? 0 : 1;
}
