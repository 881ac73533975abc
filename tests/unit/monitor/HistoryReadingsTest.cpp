// Reading the history at two cursors, and the CSV of the range between them
// parsed back.
#include "monitor/HistoryCsv.h"
#include "monitor/HistoryReadings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Times come first and values second, matched by position; the lengths are not compared, so each
// caller must pass as many values as times.
CSampleHistory::Series MakeSeries(std::vector<int64_t> t, std::vector<int32_t> v)
{
    return {std::move(t), std::move(v)};
}

TEST(HistoryReadings, NearestIndexTable)
{
    const std::vector<int64_t> t = {0, 100, 200, 400};
    struct Case {
        double at;
        size_t index;
    };
    for (const Case c : {Case{-50, 0}, Case{0, 0}, Case{49, 0}, Case{50, 0} /* a tie takes the earlier */, Case{51, 1},
                         Case{260, 2}, Case{301, 3}, Case{400, 3}, Case{9000, 3}})
        EXPECT_EQ(history::NearestIndex(t, c.at), c.index) << "at " << c.at;
    EXPECT_FALSE(history::NearestIndex({}, 10).has_value());
}

TEST(HistoryReadings, SnapTakesTheNearestSampleOfAnySeries)
{
    const auto a = MakeSeries({0, 100, 200}, {1, 2, 3});
    const auto b = MakeSeries({4, 104, 204}, {1, 2, 3});
    // The null entry stands between two real series to show that it is skipped and does not end
    // the search.
    const CSampleHistory::Series* both[] = {&a, nullptr, &b};
    // The nearest in the first series is 100, 3 ms away, and in the second 104, 1 ms away, so 104
    // wins.
    EXPECT_DOUBLE_EQ(history::SnapTime(both, 103), 104);
    EXPECT_DOUBLE_EQ(history::SnapTime(both, 101), 100);
    EXPECT_DOUBLE_EQ(history::SnapTime(both, -30), 0);
    const CSampleHistory::Series* none[] = {nullptr};
    // With nothing to snap to, the time asked for comes back unchanged.
    EXPECT_DOUBLE_EQ(history::SnapTime(none, 77), 77);
}

TEST(HistoryReadings, ValuesAtCursorsAndBetweenThem)
{
    const auto s = MakeSeries({0, 100, 200, 300, 400, 500}, {10, -20, 35, 5, 60, 0});
    // Either order of the cursors reads the same range; the values stay at their cursor.
    for (const auto& [a, b] : {std::pair{98.0, 410.0}, std::pair{410.0, 98.0}}) {
        // Each cursor goes to its nearest sample, 98 to 100 and 410 to 400, and both ends count:
        // four samples, -20, 35, 5 and 60.
        const auto r = history::ReadBetween(s, a, b);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->atA, a < b ? -20 : 60);
        EXPECT_EQ(r->atB, a < b ? 60 : -20);
        EXPECT_EQ(r->delta, a < b ? 80 : -80);
        EXPECT_EQ(r->min, -20);
        EXPECT_EQ(r->max, 60);
        EXPECT_EQ(r->count, 4u);
        EXPECT_DOUBLE_EQ(r->average, (-20 + 35 + 5 + 60) / 4.0);
    }
    // Both cursors on one sample.
    const auto one = history::ReadBetween(s, 210, 190);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->count, 1u);
    EXPECT_EQ(one->delta, 0);
    EXPECT_DOUBLE_EQ(one->average, 35);
    EXPECT_FALSE(history::ReadBetween(MakeSeries({}, {}), 0, 1).has_value());
}

TEST(HistoryReadings, DeltaOfExtremeValuesDoesNotOverflow)
{
    // The difference is 4294967295, which does not fit in 32 bits, so the subtraction has to be
    // done in 64.
    const auto s = MakeSeries({0, 10}, {INT32_MIN, INT32_MAX});
    EXPECT_EQ(history::ReadBetween(s, 0, 10)->delta, static_cast<int64_t>(INT32_MAX) - INT32_MIN);
}

// Splits at every comma and knows nothing of quotes, so it suits only labels without commas or
// quotes.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        EXPECT_FALSE(line.empty() || line.back() != '\r') << "rows end in CRLF";
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> cells;
        std::string cell;
        std::istringstream cols(line);
        while (std::getline(cols, cell, ','))
            cells.push_back(cell);
        // getline yields no cell after a final comma, so "200,7,203,-3,," would give five cells
        // instead of six without this.
        if (!line.empty() && line.back() == ',')
            cells.emplace_back();
        rows.push_back(cells);
    }
    return rows;
}

TEST(HistoryCsv, RangeBetweenCursorsParsesBack)
{
    const auto vel = MakeSeries({0, 100, 200, 300, 400}, {5, -6, 7, -8, 9});
    const auto err = MakeSeries({3, 103, 203, 303, 403}, {-1, 2, -3, 4, -5});
    const auto sparse = MakeSeries({150, 350}, {1000, 2000});
    const std::string csv =
        HistoryRangeCsv({{0, "Real Vel", &vel}, {1, "Vel Error", &err}, {3, "Pos Cmd", &sparse}}, 303, 100);
    const auto rows = ParseCsv(csv);
    // The header and three rows: Real Vel has 100, 200, 300; the sparse channel
    // its samples nearest the cursors, 150 and 350.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"CN1 time_ms", "CN1 Real Vel", "CN2 time_ms", "CN2 Vel Error",
                                                 "CN4 time_ms", "CN4 Pos Cmd"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"100", "-6", "103", "2", "150", "1000"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"200", "7", "203", "-3", "350", "2000"}));
    EXPECT_EQ(rows[3], (std::vector<std::string>{"300", "-8", "303", "4", "", ""}));
}

TEST(HistoryCsv, ChannelWithoutSamplesWritesNoRows)
{
    const auto none = MakeSeries({}, {});
    const auto rows = ParseCsv(HistoryRangeCsv({{0, "Real Vel", &none}}, 20, 80));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].size(), 2u);
    // Cursors between two samples: the samples nearest them.
    const auto vel = MakeSeries({0, 100}, {5, 6});
    EXPECT_EQ(ParseCsv(HistoryRangeCsv({{0, "Real Vel", &vel}}, 20, 80)).size(), 3u);
    EXPECT_EQ(ParseCsv(HistoryRangeCsv({{0, "Real Vel", &vel}}, 20, 30)).size(), 2u);
}

// Channels read 0, 2 and 3 ms into each 100 ms tick. For cursors on, just
// before and just after the samples' times, in either order, each channel's
// readings are made of exactly the rows the export writes for it: its values
// at A and B are the first and last of them, and its minimum, maximum and
// average theirs.
TEST(HistoryRange, ReadingsAreMadeOfTheRowsTheExportWrites)
{
    std::vector<CSampleHistory::Series> series(3);
    const int64_t offsets[] = {0, 2, 3};
    for (int tick = 0; tick < 12; ++tick)
        for (size_t c = 0; c < series.size(); ++c) {
            series[c].timeMs.push_back(100 * tick + offsets[c]);
            series[c].value.push_back(static_cast<int32_t>((tick * 37 + static_cast<int>(c) * 11) % 23 - 9));
        }
    std::vector<HistoryCsvChannel> channels;
    for (size_t c = 0; c < series.size(); ++c)
        channels.push_back({static_cast<int>(c), "Signal", &series[c]});

    std::vector<double> cursors;
    for (int64_t t : {200, 202, 203, 700, 702, 703})
        for (int64_t d : {-1, 0, 1})
            cursors.push_back(static_cast<double>(t + d));
    for (double a : cursors)
        for (double b : cursors) {
            if (std::abs(a - b) < 300 && a != b)
                continue;  // a long range and the cursors on one spot are enough
            const auto rows = ParseCsv(HistoryRangeCsv(channels, a, b));
            for (size_t c = 0; c < series.size(); ++c) {
                SCOPED_TRACE("A " + std::to_string(a) + " B " + std::to_string(b) + " channel " + std::to_string(c));
                std::vector<int32_t> written;
                for (size_t row = 1; row < rows.size(); ++row)
                    if (!rows[row][2 * c + 1].empty())
                        written.push_back(std::stoi(rows[row][2 * c + 1]));
                const auto r = history::ReadBetween(series[c], a, b);
                ASSERT_TRUE(r.has_value());
                ASSERT_FALSE(written.empty());
                EXPECT_EQ(r->count, written.size());
                EXPECT_EQ(r->atA, a <= b ? written.front() : written.back());
                EXPECT_EQ(r->atB, a <= b ? written.back() : written.front());
                EXPECT_EQ(r->min, *std::min_element(written.begin(), written.end()));
                EXPECT_EQ(r->max, *std::max_element(written.begin(), written.end()));
                double sum = 0;
                for (int32_t v : written)
                    sum += v;
                EXPECT_DOUBLE_EQ(r->average, sum / static_cast<double>(written.size()));
            }
        }
}

}  // namespace
