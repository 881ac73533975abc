#include "platform/core/Clock.h"
#include "sim/PairEncoding.h"
#include "sim/SimDrive.h"
#include "SimTestFrames.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

namespace {

TEST(PairEncoding, RoundTripsPositiveAndNegativeValues)
{
    const int32_t values[] = {0,    1,     -1,     127,   128,    -128,      -129,       255,      256,     -256,
                              -257, 48000, -48000, 32767, -32768, 1'000'000, -1'000'000, kPairMax, kPairMin};
    for (int32_t v : values) {
        RegisterPair p = SplitPair(v);
        EXPECT_EQ(JoinPair(p.hi, p.lo), v) << v;
        EXPECT_GE(p.lo, -128) << v;
        EXPECT_LE(p.lo, 127) << v;
    }
    for (int32_t v = -70000; v <= 70000; v += 7)
        ASSERT_EQ(JoinPair(SplitPair(v).hi, SplitPair(v).lo), v);
}

TEST(PairEncoding, SaturatesBeyondWhatTwoWordsCarry)
{
    RegisterPair high = SplitPair(kPairMax + 1000);
    EXPECT_EQ(JoinPair(high.hi, high.lo), kPairMax);
    RegisterPair low = SplitPair(INT32_MIN);
    EXPECT_EQ(JoinPair(low.hi, low.lo), kPairMin);
}

// Read one word at a time, as the link does, while the motor moves: the two
// words must still belong to the same sample.
TEST(PairEncoding, WordsReadOneByOneFormOneSample)
{
    FakeClock clockA, clockB;
    SimDrive single(clockA), together(clockB);
    for (int k = 0; k < 200; ++k) {
        clockA.AdvanceMs(7);
        clockB.AdvanceMs(7);
        std::vector<uint8_t> req = WithCrc({1, 3, 0, 135, 0, 2});
        std::vector<uint8_t> a = together.Handle(req.data(), req.size());
        ASSERT_EQ(a.size(), 9u);
        int32_t expected = JoinPair(static_cast<int16_t>((a[3] << 8) | a[4]), static_cast<int16_t>((a[5] << 8) | a[6]));

        int16_t hi = single.Register(135);
        clockA.AdvanceMs(3);  // the next request comes a little later
        int16_t lo = single.Register(136);
        clockB.AdvanceMs(3);
        EXPECT_EQ(JoinPair(hi, lo), expected) << "sample " << k;
    }
}

TEST(PairEncoding, ALoneWordLaterIsFresh)
{
    FakeClock clock;
    SimDrive drive(clock);
    clock.AdvanceMs(100);
    drive.Register(133);
    clock.AdvanceMs(SimDrive::kPairLatchMs + 100);
    // The latch has expired: the low word now comes with a new sample, and the high
    // word read next pairs with it.
    int16_t lo = drive.Register(134);
    int16_t hi = drive.Register(133);
    std::vector<uint8_t> req = WithCrc({1, 3, 0, 133, 0, 2});
    std::vector<uint8_t> a = drive.Handle(req.data(), req.size());
    EXPECT_EQ(JoinPair(hi, lo),
              JoinPair(static_cast<int16_t>((a[3] << 8) | a[4]), static_cast<int16_t>((a[5] << 8) | a[6])));
}

}  // namespace
