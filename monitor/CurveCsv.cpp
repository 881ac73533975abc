/*
 * Turns the plot's samples into CSV text; the header loop and the row loop skip the same channels,
 * which keeps cells under their headings.
 */
#include "monitor/CurveCsv.h"

#include <algorithm>

std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside the field is doubled, so a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string CurvesCsv(const CCurveData& curves, const std::array<std::string, curve::kChannels>& labels,
                      int samplePeriodMs)
{
    std::string out = "time_ms";
    int rows = 0;
    for (int c = 0; c < curve::kChannels; ++c) {
        if (curves.m_nSignal[c] <= 0)
            continue;
        out += ',' + CsvField("CN" + std::to_string(c + 1) + " " + labels[static_cast<size_t>(c)]);
        rows = std::max(rows, curves.m_nCount[c]);
    }
    out += "\r\n";
    for (int i = 0; i < rows; ++i) {
        // The product is taken in 64 bits: row 3 at a period of 100 gives 300, and long periods
        // cannot overflow an int.
        out += std::to_string(static_cast<long long>(i) * samplePeriodMs);
        for (int c = 0; c < curve::kChannels; ++c) {
            if (curves.m_nSignal[c] <= 0)
                continue;
            out += ',';
            if (i < curves.m_nCount[c])
                out += std::to_string(curves.m_aSamples[c][i]);
        }
        out += "\r\n";
    }
    return out;
}
