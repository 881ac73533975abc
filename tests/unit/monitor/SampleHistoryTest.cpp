// The history's ring: its bound, its order across the wrap-around, its
// clearing, and the series of one signal taken out of it.
#include "monitor/SampleHistory.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

struct RingCase {
    size_t capacity;
    int appended;
};

void PrintTo(const RingCase& c, std::ostream* os)
{
    *os << c.appended << " appended to a ring of " << c.capacity;
}

class SampleHistoryBound : public ::testing::TestWithParam<RingCase> {};

// After n appends to a ring of capacity c it holds min(n, c) samples: the
// last ones, oldest first, whatever the number of times it wrapped.
TEST_P(SampleHistoryBound, KeepsTheLastSamplesOldestFirst)
{
    const RingCase rc = GetParam();
    CSampleHistory history(rc.capacity);
    for (int i = 0; i < rc.appended; ++i)
        history.Append(1 + i % 3, i * 10 - 7, 100 * i);

    const size_t kept = std::min(rc.capacity, static_cast<size_t>(rc.appended));
    ASSERT_EQ(history.Size(), kept);
    EXPECT_EQ(history.Capacity(), rc.capacity);
    EXPECT_EQ(history.Appended(), static_cast<uint64_t>(rc.appended));
    const int first = rc.appended - static_cast<int>(kept);
    for (size_t k = 0; k < kept; ++k) {
        const int i = first + static_cast<int>(k);
        const CSampleHistory::Entry& e = history.At(k);
        ASSERT_EQ(e.timeMs, 100 * i) << "position " << k;
        ASSERT_EQ(e.value, i * 10 - 7) << "position " << k;
        ASSERT_EQ(e.signal, 1 + i % 3) << "position " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, SampleHistoryBound,
                         ::testing::Values(RingCase{5, 0}, RingCase{5, 1}, RingCase{5, 4}, RingCase{5, 5},
                                           RingCase{5, 6},   // one dropped
                                           RingCase{5, 10},  // wrapped exactly twice
                                           RingCase{5, 13},  // wrapped, then part way round
                                           RingCase{1, 3},   // a ring of one keeps the newest
                                           RingCase{7, 1000}, RingCase{CSampleHistory::kDefaultCapacity, 72'001}),
                         [](const ::testing::TestParamInfo<RingCase>& info) {
                             return "Capacity" + std::to_string(info.param.capacity) + "_Appended" +
                                    std::to_string(info.param.appended);
                         });

TEST(SampleHistory, DefaultHoldsThirtyMinutesOfFourChannelsAtOneHundredMs)
{
    CSampleHistory history;
    EXPECT_GE(history.Capacity(), static_cast<size_t>(4 * 30 * 60 * 10));
    // The memory bound: the ring is all there is.
    EXPECT_LE(history.Capacity() * sizeof(CSampleHistory::Entry), 2u * 1024 * 1024);
}

TEST(SampleHistory, ClearEmptiesAndStartsOverAtTheFront)
{
    CSampleHistory history(4);
    for (int i = 0; i < 6; ++i)
        history.Append(5, i, i);
    history.Clear();
    EXPECT_TRUE(history.Empty());
    EXPECT_EQ(history.Appended(), 0u);
    EXPECT_TRUE(history.SeriesOf(5).timeMs.empty());
    history.Append(6, 42, 1000);
    ASSERT_EQ(history.Size(), 1u);
    EXPECT_EQ(history.At(0).value, 42);
    EXPECT_EQ(history.At(0).signal, 6);
}

TEST(SampleHistory, SeriesOfOneSignalAcrossTheWrap)
{
    CSampleHistory history(6);
    // Signals 5 and 6 in turn; after 10 appends the ring holds appends 4 to 9.
    for (int i = 0; i < 10; ++i)
        history.Append(i % 2 == 0 ? 5 : 6, 100 + i, 10 * i);
    const CSampleHistory::Series vel = history.SeriesOf(5);
    EXPECT_EQ(vel.timeMs, (std::vector<int64_t>{40, 60, 80}));
    EXPECT_EQ(vel.value, (std::vector<int32_t>{104, 106, 108}));
    const CSampleHistory::Series err = history.SeriesOf(6);
    EXPECT_EQ(err.timeMs, (std::vector<int64_t>{50, 70, 90}));
    EXPECT_TRUE(history.SeriesOf(3).timeMs.empty());
}

// A series kept up by reading only the new samples equals a full rebuild
// after every update: few or many appends between updates, the ring wrapping
// and dropping old samples (also more than it holds between two updates),
// signals coming and going, and a clear followed by as many appends as before.
TEST(HistorySeries, EqualsAFullRebuildAfterEveryUpdate)
{
    CSampleHistory history(50);
    std::vector<CHistorySeries> followed;
    for (int signal = 1; signal <= 4; ++signal)
        followed.emplace_back(signal);
    std::mt19937 random(7);
    int64_t t = 0;
    const int batches[] = {0, 1, 3, 7, 20, 49, 50, 51, 130};
    for (int round = 0; round < 400; ++round) {
        const int appends = batches[random() % std::size(batches)];
        for (int i = 0; i < appends; ++i, ++t) {
            // Signal 4 only now and then, so that its samples thin out and come back.
            const int signal =
                round % 40 < 20 ? 1 + static_cast<int>(random() % 4) : 1 + static_cast<int>(random() % 3);
            history.Append(signal, static_cast<int32_t>(random() % 2001) - 1000, t);
        }
        if (round == 200) {
            const uint64_t before = history.Appended();
            history.Clear();
            while (history.Appended() < before)
                history.Append(1 + static_cast<int>(random() % 4), -1, t++);
        }
        for (CHistorySeries& s : followed) {
            // Signal 3 is brought up to date only every fifth round, as a view does
            // with a signal it shows no longer.
            if (s.Signal() == 3 && round % 5 != 0)
                continue;
            s.Update(history);
            const CSampleHistory::Series full = history.SeriesOf(s.Signal());
            ASSERT_EQ(s.Series().timeMs, full.timeMs) << "signal " << s.Signal() << " round " << round;
            ASSERT_EQ(s.Series().value, full.value) << "signal " << s.Signal() << " round " << round;
        }
    }
    EXPECT_GT(history.Appended(), history.Capacity() * 10) << "wrapped many times";
}

}  // namespace
