/*
 * Feeds byte chunks with invented arrival times to the request framer and checks which frames come
 * out. Nothing sleeps, because the framer learns of time only through the timestamp given to Feed
 * and through EndOfSilence. A table covers splits, garbage and unknown functions; separate tests
 * cover a long run of junk and the reported start time. Frames are built with a valid CRC and then
 * cut or joined to form the faulty streams.
 */
#include "sim/RtuRequestFramer.h"
#include "SimTestFrames.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace {

// Nanoseconds in a millisecond: the table states times in ms, while Feed takes ns.
constexpr int64_t kMs = 1'000'000;

struct Chunk {
    std::vector<uint8_t> bytes;
    int64_t atMs;
};

struct FramerCase {
    const char* name;
    std::vector<Chunk> chunks;
    std::vector<std::vector<uint8_t>> frames;  // expected, in order, after a final silence
};

const std::vector<uint8_t> kRead = WithCrc({1, 3, 0, 0x40, 0, 1});
const std::vector<uint8_t> kWrite = WithCrc({1, 6, 0, 0x40, 0, 5});
const std::vector<uint8_t> kMany = WithCrc({1, 16, 0, 0x50, 0, 2, 4, 0, 1, 0, 2});
const std::vector<uint8_t> kUnknown = WithCrc({1, 4, 0, 0, 0, 1});

// Takes the half-open range [from, to), so Part(v, 0, 3) and Part(v, 3, 8) together give all of an
// 8-byte frame.
std::vector<uint8_t> Part(const std::vector<uint8_t>& v, size_t from, size_t to)
{
    return std::vector<uint8_t>(v.begin() + from, v.begin() + to);
}

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// GoogleTest finds this by its name and argument type and uses it to show a failing case as
// readable bytes.
void PrintTo(const FramerCase& c, std::ostream* os)
{
    *os << c.name << ":";
    for (const Chunk& chunk : c.chunks)
        *os << " [" << casenames::HexBytes(chunk.bytes) << "] at " << chunk.atMs << " ms";
    *os << " ->";
    for (const auto& frame : c.frames)
        *os << " [" << casenames::HexBytes(frame) << "]";
}

class FramerTable : public ::testing::TestWithParam<FramerCase> {};

TEST_P(FramerTable, CutsRequestsByLengthAndSilence)
{
    const FramerCase& c = GetParam();
    RtuRequestFramer framer;  // 2 ms silence
    std::vector<std::vector<uint8_t>> got;
    for (const Chunk& chunk : c.chunks)
        for (const RtuFrame& f : framer.Feed(chunk.bytes.data(), chunk.bytes.size(), chunk.atMs * kMs))
            got.push_back(f.bytes);
    // Must follow the last chunk: a frame with an unknown function has no known length and is
    // released only by silence.
    for (const RtuFrame& f : framer.EndOfSilence())
        got.push_back(f.bytes);
    EXPECT_EQ(got, c.frames);
    EXPECT_FALSE(framer.HasPartial());
}

// With a 2 ms silence, a 1 ms gap keeps a request together and a 5 ms gap discards both halves. In
// BadCrcThenFrame, 7 of the 8 bytes of kRead come first, so an 8-byte candidate swallows the first
// byte of kWrite; the framer must resume inside it to find kWrite. kMany is split just before its
// byte count, at index 6, so its length is unknown until the second chunk.
INSTANTIATE_TEST_SUITE_P(
    Streams, FramerTable,
    ::testing::Values(
        FramerCase{"Whole", {{kRead, 0}}, {kRead}},
        FramerCase{"TwoBackToBack", {{Cat(kRead, kWrite), 0}}, {kRead, kWrite}},
        FramerCase{"SplitWithinTheSilence", {{Part(kRead, 0, 3), 0}, {Part(kRead, 3, 8), 1}}, {kRead}},
        FramerCase{"SplitByASilenceIsDiscarded", {{Part(kRead, 0, 3), 0}, {Part(kRead, 3, 8), 5}}, {}},
        FramerCase{"PartialThenSilenceThenValid", {{Part(kWrite, 0, 5), 0}, {kRead, 10}}, {kRead}},
        FramerCase{"GarbageThenSilenceThenValid", {{{0xFF, 0x03, 0x12, 0x99}, 0}, {kRead, 10}}, {kRead}},
        FramerCase{"GarbageGluedToAFrame", {{Cat({0x55, 0xAA, 0x17}, kRead), 0}}, {kRead}},
        FramerCase{"BadCrcThenFrame", {{Cat(Part(kRead, 0, 7), kWrite), 0}}, {kWrite}},
        FramerCase{"WriteMultipleByItsByteCount", {{Part(kMany, 0, 6), 0}, {Part(kMany, 6, 13), 1}}, {kMany}},
        FramerCase{"UnknownFunctionEndsAtSilence", {{kUnknown, 0}}, {kUnknown}},
        FramerCase{"UnknownThenKnownWithoutSilence", {{kUnknown, 0}, {kRead, 1}}, {kRead}},
        FramerCase{"OtherSlaveIsStillAFrame", {{WithCrc({2, 3, 0, 1, 0, 1}), 0}}, {WithCrc({2, 3, 0, 1, 0, 1})}}),
    [](const ::testing::TestParamInfo<FramerCase>& info) { return std::string(info.param.name); });

TEST(RtuRequestFramer, EndlessGarbageStaysBounded)
{
    RtuRequestFramer framer;
    std::vector<uint8_t> junk(100, 0x42);
    // Chunks arrive 0.1 ms apart, so no silence ever clears the 5000 bytes. The valid request that
    // follows, again after 0.1 ms, must still be found.
    for (int k = 0; k < 50; ++k)
        EXPECT_TRUE(framer.Feed(junk.data(), junk.size(), k * 100'000).empty());
    EXPECT_TRUE(framer.HasPartial());
    std::vector<RtuFrame> f = framer.Feed(kRead.data(), kRead.size(), 50 * 100'000);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].bytes, kRead);
}

TEST(RtuRequestFramer, ReportsTheArrivalOfTheFirstByte)
{
    RtuRequestFramer framer;
    framer.Feed(kRead.data(), 4, 10 * kMs);
    std::vector<RtuFrame> f = framer.Feed(kRead.data() + 4, 4, 11 * kMs);
    ASSERT_EQ(f.size(), 1u);
    // The frame is completed at 11 ms but carries the time of its first byte, 10 ms.
    EXPECT_EQ(f[0].startNs, 10 * kMs);
    EXPECT_FALSE(framer.HasPartial());
}

}  // namespace
