// The frame tap sees each request and answer as the link handles them, and
// the statistics count them: what a wire trace prints and its summary says.
#include "LinkFixture.h"
#include "link/LinkStatistics.h"

#include <mutex>
#include <vector>

namespace {

// Puts one tap on both the scheduler, which reports requests, and the receive handler, which
// reports what comes back. Both feed the same vector and the same statistics, so the order of
// frames is the order of the exchange.
class FrameTapTest : public LinkFixture {
protected:
    void SetUp() override
    {
        // The base connects the port and the burst handling, which the ticks and deliveries below
        // rely on.
        LinkFixture::SetUp();
        auto tap = [this](const TappedFrame& f) {
            std::lock_guard<std::mutex> guard(m_lock);
            frames.push_back(f);
            statistics.Note(f);
        };
        scheduler.SetFrameTap(tap);
        handler.SetFrameTap(tap);
    }
    std::vector<uint8_t> Damaged(uint16_t value)
    {
        std::vector<uint8_t> bad = ReadAnswer(value);
        // The last byte belongs to the CRC. Inverting it leaves address, function and length
        // intact, so the frame is still recognised and fails on its checksum alone.
        bad.back() ^= 0xFF;
        return bad;
    }

    std::mutex m_lock;
    std::vector<TappedFrame> frames;
    CLinkStatistics statistics;
};

TEST_F(FrameTapTest, EachRequestAndAnswerIsTappedInOrderAndCounted)
{
    state.SetRepeatsDamagedAnswers(true);
    scheduler.QueueRead(64);
    scheduler.QueueRead(65);
    scheduler.QueueRead(66);
    scheduler.StartAt(64);
    ASSERT_TRUE(TickUntilSent());
    // This step is the whole latency of the first answer, checked as 2.0 ms below.
    clock.AdvanceMs(2);
    Deliver(ReadAnswer(7));
    ASSERT_TRUE(TickUntilSent());
    Deliver({0x01, 0x83, 0x02, 0xC0, 0xF1});  // 65 refused: exception 02
    ASSERT_TRUE(TickUntilSent());
    Deliver(Damaged(9));
    // TickUntilSent ticks the scheduler but does not move the clock itself, so time for the repeat
    // is given here.
    clock.AdvanceMs(100);
    ASSERT_TRUE(TickUntilSent());  // 66 again
    clock.AdvanceMs(1);
    Deliver(ReadAnswer(9));

    using K = TappedFrame::Kind;
    struct Seen {
        K kind;
        int address;
        int send;
    };
    // The send number tells a repeat from a new request: register 66 goes out as send 1, is
    // answered damaged, then goes out as send 2.
    const std::vector<Seen> expected = {
        {K::Request, 64, 1}, {K::Answer, 64, 1},  {K::Request, 65, 1}, {K::Exception, 65, 1},
        {K::Request, 66, 1}, {K::Damaged, 66, 1}, {K::Request, 66, 2}, {K::Answer, 66, 2},
    };
    // Fatal on a mismatch, because the loop and the checks after it index frames directly.
    ASSERT_EQ(frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(frames[i].kind, expected[i].kind) << i;
        EXPECT_EQ(frames[i].address, expected[i].address) << i;
        EXPECT_EQ(frames[i].send, expected[i].send) << i;
    }
    EXPECT_EQ(frames[0].bytes, (std::vector<uint8_t>{0x01, 0x03, 0x00, 0x40, 0x00, 0x01, 0x85, 0xDE}));
    EXPECT_EQ(frames[1].bytes, ReadAnswer(7));
    EXPECT_NEAR(frames[1].latencyMs, 2.0, 1e-6);
    EXPECT_EQ(frames[5].bytes, Damaged(9));

    const LinkCounts c = statistics.Counts();
    // Four request frames were tapped, but the second send of 66 counts as a repeat and not as a
    // request.
    EXPECT_EQ(c.requests, 3);
    EXPECT_EQ(c.repeats, 1);
    EXPECT_EQ(c.answers, 3);
    EXPECT_EQ(c.exceptions, 1);
    EXPECT_EQ(c.crcErrors, 1);
    EXPECT_EQ(c.unasked, 0);
    EXPECT_EQ(c.latencies, 2) << "the repeat's answer says nothing of the drive's latency";
    const std::string text = LinkCountsText(c);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the latency figures open.
    EXPECT_EQ(text.rfind("3 exchanges, 1 repeat, 1 CRC error, 1 exception, 0 unasked answers; latency min ", 0), 0u)
        << text;
}

TEST_F(FrameTapTest, AnAnswerNobodyAskedForIsTappedAsUnasked)
{
    scheduler.QueueRead(64);
    scheduler.StartAt(64);
    ASSERT_TRUE(TickUntilSent());
    // Arrive leaves out the quiet-point commit, so the copy comes while the first answer is still
    // unproven.
    Arrive(ReadAnswer(7));
    Arrive(ReadAnswer(7));  // a copy: no request awaits it
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2].kind, TappedFrame::Kind::Unasked);
    EXPECT_EQ(statistics.Counts().unasked, 1);
}

TEST(LinkStatistics, LatencyFiguresAndTheSummaryText)
{
    CLinkStatistics s;
    // Sorted, these are 1, 2, 3, 4, 9: the median is 3, where a mean would give 3.8. No request is
    // noted, yet the summary says 5 exchanges, so that figure does not depend on request frames.
    for (double ms : {4.0, 1.0, 3.0, 2.0, 9.0}) {
        TappedFrame f;
        f.kind = TappedFrame::Kind::Answer;
        f.latencyMs = ms;
        s.Note(f);
    }
    const LinkCounts c = s.Counts();
    EXPECT_DOUBLE_EQ(c.latencyMinMs, 1.0);
    EXPECT_DOUBLE_EQ(c.latencyMedianMs, 3.0);
    EXPECT_DOUBLE_EQ(c.latencyMaxMs, 9.0);
    EXPECT_EQ(LinkCountsText(c),
              "5 exchanges, 0 repeats, 0 CRC errors, 0 exceptions, 0 unasked answers; latency min 1.0, median 3.0, "
              "max 9.0 ms");
    // With no latencies left the summary drops its latency part instead of printing zeros.
    s.Clear();
    EXPECT_EQ(LinkCountsText(s.Counts()), "0 exchanges, 0 repeats, 0 CRC errors, 0 exceptions, 0 unasked answers");
}

}  // namespace
