// The sample hook's work without a window: buffers per signal with their
// shrink and grow rules, the statistics of each channel, which rows a sample
// writes, the registers a tick reads and the time settings; and no allocation
// per sample.
#include "monitor/CurveData.h"
#include "monitor/MonitorSettings.h"
#include "monitor/SampleBuffers.h"
#include "tests/support/CountingNew.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Register values are signed 16-bit words, so a test value outside -32768 to 32767 would not come
// back from the image as it was written.
int16_t Word(int32_t v)
{
    return static_cast<int16_t>(v);
}

// Each test gets a fresh fixture: a zeroed image, empty buffers and a plot at revision 0. Within
// one test the state carries over from answer to answer, and the window and shrink tests rely on
// that.
class MonitorSampleTest : public ::testing::Test {
protected:
    // The answer of `address` with `value`, as the receive handling passes it on.
    bool Answer(int address, int32_t value)
    {
        // The image has to be written first, because the sample is formed from the image and not
        // from an argument. The result is true only when at least one channel took the sample; a
        // signal that just fills its buffer gives false.
        image[static_cast<size_t>(address)] = Word(value);
        return TakeMonitorSample(address, image, points, buffers, plot, stats);
    }
    std::vector<int32_t> Buffer(MonitorSignal s) const
    {
        const int n = static_cast<int>(s);
        // Two pointers in braces select the iterator-range constructor, so this copies the
        // samples. That copy allocates, which is why the allocation tests call it nowhere between
        // their two counter readings.
        return {buffers.Samples(n), buffers.Samples(n) + buffers.Count(n)};
    }
    std::vector<int32_t> Copy(int channel) const
    {
        // This is the channel's own copy in the plot, not the signal's buffer. It is refreshed
        // only when the channel's signal is sampled, so the two can differ.
        return {plot.m_aSamples[channel], plot.m_aSamples[channel] + plot.m_nCount[channel]};
    }
    void Show(int channel, MonitorSignal s) { plot.SetChannelSignal(channel, static_cast<int>(s)); }
    // The plot's picture goes stale at each revision.
    int Repaints() const { return static_cast<int>(plot.Revision()); }

    int16_t image[kRegisterCount] = {};
    // The window length is passed with every sample, so a test may change it between two answers
    // to shrink or grow the window.
    int points = 11;
    CSampleBuffers buffers;
    CCurveData plot;
    SampleStatistics stats;
};

// The value is negative on purpose: a maximum that started from 0 instead of from the first sample
// would show 0 here.
TEST_F(MonitorSampleTest, FirstSampleIsMaximumMinimumAndAverage)
{
    Show(0, MonitorSignal::RealVel);
    ASSERT_TRUE(Answer(kRegRealVel, -120));
    EXPECT_EQ(Buffer(MonitorSignal::RealVel), std::vector<int32_t>{-120});
    EXPECT_EQ(stats.max[0], -120);
    EXPECT_EQ(stats.min[0], -120);
    EXPECT_EQ(stats.average[0], -120);
    EXPECT_TRUE(plot.m_bHasData);
    EXPECT_EQ(Repaints(), 1);
}

TEST_F(MonitorSampleTest, AverageTruncatesTowardZero)
{
    Show(0, MonitorSignal::PosError);
    Answer(kRegPosError, -3);
    Answer(kRegPosError, -4);
    // The sum is -7 over 2 samples, -3.5: truncation gives -3 where rounding down would give -4.
    // Only a negative sum can tell the two apart.
    EXPECT_EQ(stats.average[0], -3);
    EXPECT_EQ(stats.max[0], -3);
    EXPECT_EQ(stats.min[0], -4);
    Answer(kRegPosError, 10);  // 3 / 3
    EXPECT_EQ(stats.average[0], 1);
    Answer(kRegPosError, 0);  // 3 / 4
    EXPECT_EQ(stats.average[0], 0);
}

TEST_F(MonitorSampleTest, FullWindowDropsTheOldest)
{
    points = 3;
    Show(0, MonitorSignal::TestData1);
    for (int v : {1, 2, 3})
        Answer(kRegTestData1, v);
    EXPECT_EQ(Buffer(MonitorSignal::TestData1), (std::vector<int32_t>{1, 2, 3}));
    Answer(kRegTestData1, 4);
    EXPECT_EQ(Buffer(MonitorSignal::TestData1), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(Copy(0), (std::vector<int32_t>{2, 3, 4}));
    // The statistics cover the window alone: (2 + 3 + 4) / 3 = 3. With the dropped 1 still counted
    // it would be 10 / 4 = 2.
    EXPECT_EQ(stats.average[0], 3);
}

TEST_F(MonitorSampleTest, ShrunkWindowOverwritesItsLastPositionThenScrolls)
{
    // Six samples fit the default window of 11. No channel shows this signal, yet its buffer
    // follows the same rules as a shown one.
    for (int v = 1; v <= 6; ++v)
        Answer(kRegTestData2, v);
    EXPECT_EQ(Buffer(MonitorSignal::TestData2).size(), 6u);
    points = 3;
    Answer(kRegTestData2, 7);  // count 6 != 3: no shift, position 2 overwritten
    EXPECT_EQ(Buffer(MonitorSignal::TestData2), (std::vector<int32_t>{1, 2, 7}));
    // The count is now 3 and equals the window, so the normal rule applies again: 1 drops out and
    // 8 goes in at the end.
    Answer(kRegTestData2, 8);
    EXPECT_EQ(Buffer(MonitorSignal::TestData2), (std::vector<int32_t>{2, 7, 8}));
    // Growing again: the buffer fills further before it drops.
    points = 5;
    Answer(kRegTestData2, 9);
    Answer(kRegTestData2, 10);
    EXPECT_EQ(Buffer(MonitorSignal::TestData2), (std::vector<int32_t>{2, 7, 8, 9, 10}));
    // The count has reached the new window of 5, so this sample pushes out the 2.
    Answer(kRegTestData2, 11);
    EXPECT_EQ(Buffer(MonitorSignal::TestData2), (std::vector<int32_t>{7, 8, 9, 10, 11}));
}

TEST_F(MonitorSampleTest, PairSignalFormsItsSampleAtTheSecondRegister)
{
    Show(0, MonitorSignal::PosCmd);
    EXPECT_FALSE(Answer(kRegPosCmdFirst, 1));
    EXPECT_TRUE(Buffer(MonitorSignal::PosCmd).empty());
    EXPECT_EQ(Repaints(), 0);
    EXPECT_TRUE(Answer(kRegPosCmdSecond, 2));
    // The first word counts 256 times: 1 * 256 + 2 = 258.
    EXPECT_EQ(Buffer(MonitorSignal::PosCmd).back(), 258);
    Answer(kRegPosCmdFirst, -1);
    Answer(kRegPosCmdSecond, 5);
    // The first word keeps its sign: -1 * 256 + 5 = -251.
    EXPECT_EQ(Buffer(MonitorSignal::PosCmd).back(), -251);
    // The first word is whatever the image holds: 0 before it was ever read.
    Answer(kRegRealPosSecond, 7);
    EXPECT_EQ(Buffer(MonitorSignal::RealPos), std::vector<int32_t>{7});
    // A first word that arrives after the sample was formed neither corrects that sample nor adds
    // one; it waits in the image for the next second word.
    EXPECT_FALSE(Answer(kRegRealPosFirst, 3));
    EXPECT_EQ(Buffer(MonitorSignal::RealPos), std::vector<int32_t>{7});
}

TEST_F(MonitorSampleTest, RegistersOutsideTheCatalogueChangeNothing)
{
    Show(0, MonitorSignal::RealVel);
    for (int address : {kRegPp, kRegVp, kRegCi, 0, kRegLast}) {
        EXPECT_FALSE(Answer(address, 99)) << address;
    }
    // A false result would not be enough here, since an unshown signal also returns false while
    // its buffer grows. The counts show that no buffer was touched.
    for (int s = 0; s < CSampleBuffers::kBuffers; ++s)
        EXPECT_EQ(buffers.Count(s), 0) << s;
    EXPECT_EQ(Repaints(), 0);
    EXPECT_FALSE(plot.m_bHasData);
}

TEST_F(MonitorSampleTest, OnlyTheSampledSignalsBufferAndChannelsChange)
{
    // CN1 "Real Vel", CN2 "Vel Error", CN3 and CN4 "None".
    Show(0, MonitorSignal::RealVel);
    Show(1, MonitorSignal::VelError);
    Answer(kRegVelError, 40);
    EXPECT_EQ(stats.max[1], 40);
    ASSERT_TRUE(Answer(kRegRealVel, 300));
    EXPECT_EQ(Buffer(MonitorSignal::VelError), std::vector<int32_t>{40});
    EXPECT_EQ(stats.signal, static_cast<int>(MonitorSignal::RealVel));
    EXPECT_EQ(stats.max[0], 300);
    // The statistics hold one sample's result, so the 40 from the previous answer is gone and
    // channel 1 reads 0.
    EXPECT_EQ(stats.max[1], 0) << "only the channels showing the signal are computed";
    EXPECT_EQ(Copy(1), std::vector<int32_t>{40});

    using monitor::RowUpdate;
    using monitor::StatisticsRowFor;
    // Keep protects the row of channel 1: its statistics are 0 by now, and writing them would wipe
    // out the 40 still valid for its last sample. A channel on "None" gets zeros whichever signal
    // was sampled.
    const RowUpdate rows[4] = {
        StatisticsRowFor(plot.m_nSignal[0], stats.signal), StatisticsRowFor(plot.m_nSignal[1], stats.signal),
        StatisticsRowFor(plot.m_nSignal[2], stats.signal), StatisticsRowFor(plot.m_nSignal[3], stats.signal)};
    EXPECT_EQ(rows[0], RowUpdate::Values);
    EXPECT_EQ(rows[1], RowUpdate::Keep);
    EXPECT_EQ(rows[2], RowUpdate::Zero);
    EXPECT_EQ(rows[3], RowUpdate::Zero);

    // A signal nobody shows fills its buffer but touches no channel.
    const int before = Repaints();
    EXPECT_FALSE(Answer(kRegTorqueCurrentCmd, 5));
    EXPECT_EQ(Buffer(MonitorSignal::TorqueCurrentCmd), std::vector<int32_t>{5});
    EXPECT_EQ(Repaints(), before);
}

TEST_F(MonitorSampleTest, TwoChannelsOnOneSignalShareItsBuffer)
{
    Show(0, MonitorSignal::RealVel);
    Show(2, MonitorSignal::RealVel);
    Answer(kRegRealVel, 10);
    Answer(kRegRealVel, 20);
    // Two samples, each taken by channels 0 and 2, make 2 * 2 = 4 revisions.
    EXPECT_EQ(Repaints(), 4) << "one repaint per updated channel";
    for (int c : {0, 2}) {
        EXPECT_EQ(stats.max[c], 20);
        EXPECT_EQ(stats.min[c], 10);
        EXPECT_EQ(stats.average[c], 15);
        EXPECT_EQ(Copy(c), (std::vector<int32_t>{10, 20}));
    }
    // A channel switched to a signal with history finds it at its next sample,
    // and keeps its old copy until then.
    Show(1, MonitorSignal::RealVel);
    EXPECT_TRUE(Copy(1).empty());
    Answer(kRegRealVel, 30);
    EXPECT_EQ(Copy(1), (std::vector<int32_t>{10, 20, 30}));
}

TEST_F(MonitorSampleTest, NoAllocationPerSample)
{
    for (int c = 0; c < 4; ++c)
        Show(c, static_cast<MonitorSignal>(c + 1));
    // A long window makes the run cover both phases: the buffers fill for the first 101 ticks and
    // scroll for the rest.
    points = 101;
    const long before = g_allocations.load();
    for (int i = 0; i < 1000; ++i)
        for (int address : kGroupMonitor)
            Answer(address, i * 37 - 5000);
    EXPECT_EQ(g_allocations.load(), before);
    // This guards against a hollow pass: had the samples not been taken, there would have been
    // nothing to allocate either.
    EXPECT_EQ(buffers.Count(static_cast<int>(MonitorSignal::RealPos)), 101);
}

// While monitoring the hook also keeps each shown sample in the history, with
// its time, and still allocates nothing: the history's ring is allocated once.
TEST_F(MonitorSampleTest, HistoryKeepsShownSamplesWithoutAllocating)
{
    Show(0, MonitorSignal::RealVel);
    Show(1, MonitorSignal::RealPos);
    Show(2, MonitorSignal::RealVel);  // one signal on two channels is kept once
    // The ring is allocated here, before the counter is read, so that only the cost of the samples
    // is measured.
    CSampleHistory history(100);
    const long before = g_allocations.load();
    for (int i = 0; i < 300; ++i) {
        for (int address : kGroupMonitor) {
            image[static_cast<size_t>(address)] = Word(i + address);
            // Called directly because Answer passes neither a history nor a time.
            TakeMonitorSample(address, image, points, buffers, plot, stats, &history, 100 * i);
        }
    }
    EXPECT_EQ(g_allocations.load(), before);
    ASSERT_EQ(history.Size(), 100u);
    EXPECT_EQ(history.Appended(), 600u);  // Real Vel and Real Pos, 300 ticks
    // The last tick: Real Pos formed from 135 and 136, then Real Vel (145).
    const CSampleHistory::Entry& pos = history.At(98);
    const CSampleHistory::Entry& vel = history.At(99);
    EXPECT_EQ(pos.signal, static_cast<int>(MonitorSignal::RealPos));
    // With registers 135 and 136 this is 434 * 256 + 435 = 111539, more than 16 bits hold, so the
    // history must store the combined value and not a register word.
    EXPECT_EQ(pos.value, (299 + kRegRealPosFirst) * 256 + (299 + kRegRealPosSecond));
    EXPECT_EQ(pos.timeMs, 29900);
    EXPECT_EQ(vel.signal, static_cast<int>(MonitorSignal::RealVel));
    EXPECT_EQ(vel.value, 299 + kRegRealVel);
}

TEST_F(MonitorSampleTest, HistoryLeavesOutSignalsNoChannelShows)
{
    Show(0, MonitorSignal::VelError);
    CSampleHistory history(10);
    image[kRegRealVel] = 7;
    TakeMonitorSample(kRegRealVel, image, points, buffers, plot, stats, &history, 0);
    EXPECT_TRUE(history.Empty());
    image[kRegVelError] = -3;
    TakeMonitorSample(kRegVelError, image, points, buffers, plot, stats, &history, 40);
    ASSERT_EQ(history.Size(), 1u);
    EXPECT_EQ(history.At(0).value, -3);
}

TEST(CurveData, UpdateChannelWritesOnlyItsPosition)
{
    CCurveData plot;
    // The -1 entries reveal a stray write: an untouched position keeps -1, while one that was
    // cleared or computed would not.
    int32_t max[4] = {-1, -1, -1, -1}, min[4] = {-1, -1, -1, -1}, average[4] = {-1, -1, -1, -1};
    const int32_t samples[] = {5, -9, 12, 0};
    plot.UpdateChannel(samples, 4, max, min, average, 2);
    EXPECT_EQ(max[2], 12);
    EXPECT_EQ(min[2], -9);
    EXPECT_EQ(average[2], 2);  // 8 / 4
    for (int c : {0, 1, 3}) {
        EXPECT_EQ(max[c], -1);
        EXPECT_EQ(min[c], -1);
        EXPECT_EQ(average[c], -1);
    }
    EXPECT_EQ(plot.m_nCount[2], 4);
    EXPECT_EQ(plot.m_nCount[0], 0);
}

TEST(CurveData, RefusedUpdatesChangeNothingAndLeaveThePictureCurrent)
{
    CCurveData plot;
    const int32_t samples[] = {3, 4};
    int32_t max[4] = {}, min[4] = {}, average[4] = {};
    plot.UpdateChannel(samples, 2, max, min, average, 1);
    const uint64_t shown = plot.Revision();
    // The first two rows put a bad channel on either side of 0 to 3 with a valid count; the last
    // two put a bad count on a valid channel. Each row therefore tests a single condition.
    const struct {
        int channel, count;
    } refused[] = {{-1, 2}, {4, 2}, {1, 0}, {1, -3}};
    for (const auto& r : refused) {
        plot.UpdateChannel(samples, r.count, max, min, average, r.channel);
        EXPECT_EQ(plot.Revision(), shown) << "channel " << r.channel << ", " << r.count << " samples";
    }
    plot.SetChannelSignal(2, static_cast<int>(MonitorSignal::RealVel));
    EXPECT_EQ(plot.Revision(), shown) << "a signal change is painted by its owner, not by the data";
    EXPECT_EQ(plot.m_nCount[1], 2);
    EXPECT_EQ(plot.m_nCount[0], 0);
    // An accepted update must still move the revision; otherwise the checks above would also pass
    // with a revision that never changes.
    plot.UpdateChannel(samples, 1, max, min, average, 1);
    EXPECT_NE(plot.Revision(), shown);
}

TEST(CurveData, SignalSetsScaleModeAndActiveCount)
{
    CCurveData plot;
    plot.SetChannelSignal(1, static_cast<int>(MonitorSignal::PosError));
    plot.SetChannelSignal(3, static_cast<int>(MonitorSignal::RealVel));
    EXPECT_EQ(plot.m_nScaleMode[1], static_cast<int>(ScaleMode::Symmetric));
    EXPECT_EQ(plot.m_nScaleMode[3], static_cast<int>(ScaleMode::Span));
    EXPECT_EQ(plot.m_nActiveChannels, 2);
    // The argument counts shown channels from 1, the result is a channel index from 0, and -1
    // means there are not that many. With channels 1 and 3 in use, the second shown one is 3.
    EXPECT_EQ(plot.ShownChannel(1), 1);
    EXPECT_EQ(plot.ShownChannel(2), 3);
    EXPECT_EQ(plot.ShownChannel(3), -1);
    // Changing the signal of a channel already in use must not count it again: the count stays 2,
    // so that switching it off below leaves 1.
    plot.SetChannelSignal(1, static_cast<int>(MonitorSignal::VelError));
    EXPECT_EQ(plot.m_nScaleMode[1], static_cast<int>(ScaleMode::Symmetric));
    plot.SetChannelSignal(1, 0);
    EXPECT_EQ(plot.m_nActiveChannels, 1);
    EXPECT_EQ(plot.ShownChannel(1), 3);
}

TEST(MonitorSettings, PointsPerWindow)
{
    const struct {
        int windowPos, samplePos, points;
    } cases[] = {{0, 0, 11}, {1, 4, 4}, {0, 5, 3}, {5, 0, 101}, {2, 2, 11}, {3, 4, 8}};
    for (const auto& c : cases) {
        const int w = monitor::WindowMsAt(c.windowPos, 0);
        const int p = monitor::SamplePeriodMsAt(c.samplePos, 0);
        EXPECT_EQ(monitor::PointsFor(w, p), c.points) << w << " ms at " << p << " ms";
    }
    // Positions run from 0 to 5. One outside them, such as -1 for no selection, returns the second
    // argument, here the setting to fall back on.
    EXPECT_EQ(monitor::WindowMsAt(6, 3000), 3000);
    EXPECT_EQ(monitor::WindowMsAt(-1, 3000), 3000);
    EXPECT_EQ(monitor::SamplePeriodMsAt(6, 150), 150);
    // The window is split into 20 divisions: 1500 / 20 = 75 and 10000 / 20 = 500.
    EXPECT_EQ(monitor::MsPerDivision(1500), 75);
    EXPECT_EQ(monitor::MsPerDivision(10000), 500);
}

TEST(MonitorSettings, TickReadsTheChannelsRegistersInChannelOrder)
{
    const auto reads = [](std::initializer_list<MonitorSignal> channels) {
        // Channels the caller leaves out stay 0, which is "None". The array has four places, so a
        // list must not be longer than that.
        int signal[4] = {};
        int c = 0;
        for (MonitorSignal s : channels)
            signal[c++] = static_cast<int>(s);
        std::vector<int> queued;
        monitor::QueueSampleReads(signal, [&](int address) { queued.push_back(address); });
        return queued;
    };
    using S = MonitorSignal;
    EXPECT_TRUE(reads({S::None, S::None, S::None, S::None}).empty());
    // The order within a pair matters: the sample is formed when the second register answers, so
    // the first word must be read before it or the sample would use the previous tick's word.
    EXPECT_EQ(reads({S::PosCmd}), (std::vector<int>{kRegPosCmdFirst, kRegPosCmdSecond}));
    EXPECT_EQ(reads({S::None, S::RealPos, S::None, S::TestData2}),
              (std::vector<int>{kRegRealPosFirst, kRegRealPosSecond, kRegTestData2}));
    // Both channels ask; the slot table makes it one read.
    EXPECT_EQ(reads({S::RealVel, S::RealVel}), (std::vector<int>{kRegRealVel, kRegRealVel}));
    EXPECT_EQ(reads({S::TorqueCurrentCmd, S::RealTorqueCurrent, S::PosError, S::VelCmd}),
              (std::vector<int>{kRegTorqueCurrentCmd, kRegRealTorqueCurrent, kRegPosError, kRegVelCmd}));
}

}  // namespace
