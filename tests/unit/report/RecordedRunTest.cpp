// Recorded runs read back from the CSV files the programs write, and the
// files that are no such recording refused with what is wrong.
#include "report/RecordedRun.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A CSV text and what must be read from it. The rows field counts data lines, not samples:
// MonitorOutputWithWallTime has 2 rows but only one Vel Cmd sample, because an empty field adds
// none.
struct Readable {
    std::string name;
    std::string csv;
    // Per signal found, in column order: the signal and its samples' times and values.
    std::vector<std::pair<MonitorSignal, std::vector<TimedValue>>> expected;
    size_t rows;
};

// Keeps failure messages to the case name instead of a dump of the whole struct.
void PrintTo(const Readable& r, std::ostream* os)
{
    *os << r.name;
}

class RecordedRunReads : public ::testing::TestWithParam<Readable> {};

TEST_P(RecordedRunReads, EachSignalWithTheTimesOfItsOwnColumn)
{
    const Readable& r = GetParam();
    RecordedRun run;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseRecordedRun(r.csv, run, errors)) << (errors.empty() ? "" : errors.front());
    EXPECT_EQ(run.rows, r.rows);
    // The sizes are asserted before the loops, which index both lists by the same position. The
    // order of the signals is checked too, not just their presence.
    ASSERT_EQ(run.signals.size(), r.expected.size());
    for (size_t i = 0; i < r.expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run.signals[i].signal, r.expected[i].first);
        ASSERT_EQ(run.signals[i].samples.size(), r.expected[i].second.size());
        for (size_t k = 0; k < r.expected[i].second.size(); ++k) {
            // Exact comparison of the numbers works because the table uses whole numbers, which
            // have no rounding.
            EXPECT_EQ(run.signals[i].samples[k].timeMs, r.expected[i].second[k].timeMs);
            EXPECT_EQ(run.signals[i].samples[k].value, r.expected[i].second[k].value);
        }
    }
}

using M = MonitorSignal;

// Times come from time_ms, not from the wall time column beside it. In RangeExportTimesPerChannel
// each signal has its own time column, so the first row gives Pos Cmd at 100 and Real Pos at 103,
// and the empty pair in the second row adds no Real Pos sample. Where Real Pos appears on CN2 and
// CN3, the 2 is kept and the 9 dropped. Both kinds of line ending are covered.
INSTANTIATE_TEST_SUITE_P(
    Writers, RecordedRunReads,
    ::testing::Values(Readable{"MonitorStandardOutput",
                               "time_ms,Pos Cmd,Real Pos\n0,1,2\n20,3,-4\n",
                               {{M::PosCmd, {{0, 1}, {20, 3}}}, {M::RealPos, {{0, 2}, {20, -4}}}},
                               2},
                      Readable{"MonitorOutputWithWallTime",
                               "time,time_ms,Vel Cmd,Real Vel\r\n2026-12-21T17:11:52.905+00:00,36,1,48000\r\n"
                               "2026-12-21T17:11:52.925+00:00,56,,7\r\n",
                               {{M::VelCmd, {{36, 1}}}, {M::RealVel, {{36, 48000}, {56, 7}}}},
                               2},
                      Readable{
                          "WindowRecordingChannelsQuoted",
                          "time,time_ms,\"CN1 Torque Current Cmd\",CN2 Real Torque Current,CN3 Test data1\n"
                          "2026-12-21T17:11:52.905+01:00,0,5,6,7\n",
                          {{M::TorqueCurrentCmd, {{0, 5}}}, {M::RealTorqueCurrent, {{0, 6}}}, {M::TestData1, {{0, 7}}}},
                          1},
                      Readable{"RangeExportTimesPerChannel",
                               "CN1 time_ms,CN1 Pos Cmd,CN2 time_ms,CN2 Real Pos\n100,1,103,2\n120,3,,\n",
                               {{M::PosCmd, {{100, 1}, {120, 3}}}, {M::RealPos, {{103, 2}}}},
                               2},
                      Readable{"SameSignalOnTwoChannelsTakesTheFirst",
                               "time_ms,CN1 Pos Cmd,CN2 Real Pos,CN3 Real Pos\n0,1,2,9\n",
                               {{M::PosCmd, {{0, 1}}}, {M::RealPos, {{0, 2}}}},
                               1}),
    [](const ::testing::TestParamInfo<Readable>& info) { return info.param.name; });

// A CSV text that must be refused, with a part of the message expected for it.
struct Refused {
    std::string name;
    std::string csv;
    std::string fault;  // the first fault says this
};

void PrintTo(const Refused& r, std::ostream* os)
{
    *os << r.name;
}

class RecordedRunRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(RecordedRunRefuses, WithTheFaultNamed)
{
    RecordedRun run;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseRecordedRun(GetParam().csv, run, errors));
    ASSERT_FALSE(errors.empty());
    // Looks for a part of the first message only, so wording around it may change and later faults
    // may follow. A new check that reports earlier than the expected one would fail here.
    EXPECT_NE(errors.front().find(GetParam().fault), std::string::npos) << errors.front();
    EXPECT_TRUE(run.signals.empty() || !errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RecordedRunRefuses,
    ::testing::Values(Refused{"Empty", "", "empty"},
                      Refused{"UnknownColumn", "time_ms,Pos Cmd,Speed\n", "column 3: \"Speed\" is neither"},
                      Refused{"NoTimeColumn", "Pos Cmd,Real Pos\n1,2\n", "no time_ms column for \"Pos Cmd\""},
                      Refused{"NoSignal", "time,time_ms\n", "no monitor signal"},
                      Refused{"ShortRow", "time_ms,Pos Cmd,Real Pos\n0,1\n", "line 2: 2 fields"},
                      Refused{"NotANumber", "time_ms,Pos Cmd,Real Pos\n0,1,2e\n", "line 2: Real Pos \"2e\""},
                      Refused{"InfiniteValue", "time_ms,Pos Cmd,Real Pos\n0,1,inf\n", "\"inf\" is not a number"},
                      Refused{"TimeBack", "time_ms,Pos Cmd,Real Pos\n5,1,2\n4,1,2\n", "line 3: time_ms goes back"},
                      Refused{"QuoteOpen", "time_ms,Pos Cmd,Real Pos\n0,\"1,2\n", "line 2: a quote is left open"},
                      Refused{"NulByte", std::string("time_ms,Pos Cmd\n0,\0", 19), "a NUL byte at offset 18"},
                      Refused{"NoPair", "time_ms,Pos Cmd,Real Vel\n0,1,2\n", "no samples of a command beside"},
                      Refused{"PairWithoutSamples", "time_ms,Pos Cmd,Real Pos\n0,1,\n", "no samples of a command"}),
    [](const ::testing::TestParamInfo<Refused>& info) { return info.param.name; });

// Each of the 100 rows has a value that is not a number, yet fewer than 30 messages may come back,
// so a badly broken file does not produce one message per row.
TEST(RecordedRun, ManyFaultsAreGatheredThenTheReadingStops)
{
    std::string csv = "time_ms,Pos Cmd,Real Pos\n";
    for (int i = 0; i < 100; ++i)
        csv += std::to_string(i) + ",x,1\n";
    RecordedRun run;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseRecordedRun(csv, run, errors));
    // The bounds are loose on purpose of the check: they hold for any limit that leaves 21 to 29
    // messages.
    EXPECT_GT(errors.size(), 20u);
    EXPECT_LT(errors.size(), 30u);
    EXPECT_NE(errors[1].find("line 3:"), std::string::npos) << errors[1];
}

}  // namespace
