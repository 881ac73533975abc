/*
 * Builds the CSV text in two passes: the first writes the header and finds each channel's index
 * range, the second writes rows up to the longest range. Every series pointer must be valid.
 */
#include "monitor/HistoryCsv.h"

#include "monitor/CurveCsv.h"
#include "monitor/HistoryReadings.h"

#include <algorithm>

std::string HistoryRangeCsv(const std::vector<HistoryCsvChannel>& channels, double aMs, double bMs)
{
    std::string out;
    std::vector<history::IndexRange> ranges;
    size_t rows = 0;
    for (const HistoryCsvChannel& c : channels) {
        const std::string name = "CN" + std::to_string(c.channel + 1);
        if (!out.empty())
            out += ',';
        out += CsvField(name + " time_ms");
        out += ',';
        out += CsvField(name + " " + c.label);
        ranges.push_back(history::SamplesBetween(c.series->timeMs, aMs, bMs));
        rows = std::max(rows, ranges.back().Count());
    }
    out += "\r\n";
    for (size_t row = 0; row < rows; ++row) {
        for (size_t k = 0; k < channels.size(); ++k) {
            if (k > 0)
                out += ',';
            // Rows pair samples by position, not by time, each channel counting from its own first
            // index. With 3 and 2 samples, the third row ends in two empty cells.
            const size_t i = ranges[k].first + row;
            if (i < ranges[k].last)
                out +=
                    std::to_string(channels[k].series->timeMs[i]) + ',' + std::to_string(channels[k].series->value[i]);
            else
                out += ',';
        }
        out += "\r\n";
    }
    return out;
}
