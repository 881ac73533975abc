// A monitor tick gathered: the tick ends with its last awaited answer, in any
// order and whatever else answers meanwhile; the rows it leaves are those that
// writing the rows at every sample would have left.
#include "monitor/MonitorTick.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using monitor::RowUpdate;

TEST(MonitorTick, EndsWithTheLastAwaitedAnswerInAnyOrder)
{
    struct Case {
        const char* name;
        std::vector<int> expected;
        std::vector<int> answers;
        std::vector<bool> done;  // Answered's result after each answer
    };
    const Case cases[] = {
        {"in order", {133, 134, 145}, {133, 134, 145}, {false, false, true}},
        {"out of order", {133, 134, 145}, {145, 133, 134}, {false, false, true}},
        {"asked twice, awaited once", {145, 145, 6}, {145, 6}, {false, true}},
        {"an answer nobody asked for", {133, 134}, {20, 133, 134}, {false, false, true}},
        {"a repeat's second answer", {133, 134}, {133, 133, 134}, {false, false, true}},
        {"nothing asked", {}, {133}, {true}},
        {"an address off the map", {133, 500}, {133}, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMonitorTick tick;
        for (int a : c.expected)
            tick.Expect(a);
        for (size_t i = 0; i < c.answers.size(); ++i)
            EXPECT_EQ(tick.Answered(c.answers[i]), c.done[i]) << "answer " << i;
        EXPECT_FALSE(tick.Awaiting());
    }
}

TEST(MonitorTick, TakingTheRowsForgetsWhatTheTickStillAwaited)
{
    CMonitorTick tick;
    tick.Expect(133);
    tick.Expect(134);
    EXPECT_FALSE(tick.Answered(133));
    tick.TakeRows();  // the next tick starts: 134 never came
    EXPECT_FALSE(tick.Awaiting());
    tick.Expect(145);
    EXPECT_FALSE(tick.Answered(134)) << "a late answer of the last tick does not end this one";
    EXPECT_TRUE(tick.Answered(145));
}

// What the twelve boxes show after writing each sample's rows at once.
struct Boxes {
    std::string text[4][3];
    void Write(const CMonitorTick::Rows& rows)
    {
        for (size_t c = 0; c < 4; ++c) {
            if (rows[c].update == RowUpdate::Keep)
                continue;
            const bool zero = rows[c].update == RowUpdate::Zero;
            text[c][0] = zero ? "0" : std::to_string(rows[c].max);
            text[c][1] = zero ? "0" : std::to_string(rows[c].min);
            text[c][2] = zero ? "0" : std::to_string(rows[c].average);
        }
    }
    // The rows one sample writes when each sample is shown at once.
    void WriteSample(const SampleStatistics& s, const int (&channelSignal)[4])
    {
        CMonitorTick::Rows rows{};
        for (size_t c = 0; c < 4; ++c)
            rows[c] = {monitor::StatisticsRowFor(channelSignal[c], s.signal), s.max[c], s.min[c], s.average[c]};
        Write(rows);
    }
    bool operator==(const Boxes&) const = default;
};

SampleStatistics Sample(int signal, const int (&channelSignal)[4], int32_t base)
{
    SampleStatistics s;
    s.signal = signal;
    for (int c = 0; c < 4; ++c) {
        if (channelSignal[c] == signal) {
            s.max[c] = base + 10 * c;
            s.min[c] = base - 10 * c;
            s.average[c] = base + c;
        }
    }
    return s;
}

TEST(MonitorTick, RowsWrittenOnceAreThoseWrittenAtEverySample)
{
    struct Case {
        const char* name;
        int channels[4];
        std::vector<int> sampled;  // the signals of the tick's samples, in order
    };
    const Case cases[] = {
        {"four signals", {10, 4, 5, 6}, {10, 4, 5, 6}},         {"two channels on one signal", {5, 0, 5, 0}, {5}},
        {"None rows among shown ones", {0, 6, 0, 3}, {6, 3}},   {"a signal sampled twice", {5, 6, 0, 0}, {5, 6, 5}},
        {"a sample no channel shows", {5, 0, 0, 0}, {7, 5, 7}}, {"no sample", {5, 6, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boxes atEverySample, once;
        CMonitorTick tick;
        int32_t base = 100;
        for (int signal : c.sampled) {
            const SampleStatistics s = Sample(signal, c.channels, base += 37);
            tick.Take(s, c.channels);
            atEverySample.WriteSample(s, c.channels);
        }
        once.Write(tick.TakeRows());
        EXPECT_EQ(once, atEverySample);
        for (const CMonitorTick::Row& row : tick.TakeRows())
            EXPECT_EQ(row.update, RowUpdate::Keep) << "taken rows are not written twice";
    }
}

// A channel switched to "None" between two samples of a tick: its row ends as zeros.
TEST(MonitorTick, AChannelSwitchedWithinATickEndsAsItsLastSampleLeftIt)
{
    CMonitorTick tick;
    const int before[4] = {5, 6, 0, 0};
    const int after[4] = {0, 6, 0, 0};
    tick.Take(Sample(5, before, 40), before);
    tick.Take(Sample(6, after, 50), after);
    const CMonitorTick::Rows rows = tick.TakeRows();
    EXPECT_EQ(rows[0].update, RowUpdate::Zero);
    EXPECT_EQ(rows[1].update, RowUpdate::Values);
    EXPECT_EQ(rows[1].max, 60);
}

}  // namespace
