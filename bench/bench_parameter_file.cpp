// Reading a parameter file of many register entries (each a duplicate after
// the first 165, as a hostile or runaway file has them) beside two peers: a
// bare nlohmann-json parse of the same text (the floor) and a parse with a
// per-event callback into an ordered document, which costs time with the
// square of the entries. The time per entry should stay flat for ours.
#include "BenchCommandLine.h"
#include "link/DriveRegisters.h"
#include "params/ParameterFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string ManyEntries(int count)
{
    std::string text = "{\"format\": \"ardel-parameters\", \"version\": 1, \"set\": \"all\", \"registers\": [";
    for (int i = 0; i < count; ++i)
        text += std::string(i ? "," : "") + "{\"address\": " + std::to_string(i % kRegisterCount) +
                ", \"name\": null, \"value\": 1}";
    return text + "]}";
}

template <class F>
double BestMs(F f)
{
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App cli{"", "bench_parameter_file"};
    cli.footer(
        "Times the reading of parameter files of 2,500 to 20,000 register entries, per entry, beside\n"
        "a bare nlohmann-json parse of the same text and a parse with a per-event callback.\n"
        "Takes no arguments.");
    if (const auto status = bench::ParseBenchCommandLine(cli, argc, argv))
        return *status;
    std::printf("%8s %9s %14s %14s %14s\n", "entries", "bytes", "ours us/entry", "bare us/entry", "callback us/e");
    for (int count : {2500, 5000, 10000, 20000}) {
        const std::string text = ManyEntries(count);
        size_t faults = 0;
        const double ours = BestMs([&] {
            ParameterFile out;
            std::vector<std::string> errors;
            ParseParameterFile(text, out, errors);
            faults = errors.size();
        });
        size_t kept = 0;  // the documents are used: no parse is left out
        const double bare = BestMs([&] { kept += nlohmann::json::parse(text).size(); });
        const double callback = BestMs([&] {
            nlohmann::ordered_json::parser_callback_t keep = [](int, nlohmann::ordered_json::parse_event_t,
                                                                nlohmann::ordered_json&) { return true; };
            kept += nlohmann::ordered_json::parse(text, keep).size();
        });
        std::printf("%8d %9zu %14.3f %14.3f %14.3f   (%zu faults)\n", count, text.size(), 1000 * ours / count,
                    1000 * bare / count, 1000 * callback / count, faults);
    }
    return 0;
}
