// A drive on the fake clock that answers every request after its latency, one
// of them twice. The next request goes out as soon as an answer is taken, so
// the copy can come before it, while the next request is on the line or, from
// a fast drive, after the next register's own answer, while a later request
// is on the line. Whatever the timing, the copy's value is never filed
// under another register and the link is given up; a genuine answer equal to
// the one before is filed after its hold, and a differing one at once.
#include "LinkFixture.h"
#include "link/ModbusFrames.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kFirst = 64;
constexpr int kLast = 127;  // a scan long enough for every copy to land within it
constexpr double kStepMs = 0.05;
constexpr double kRunMs = 4000.0;

int16_t Marker(int address)
{
    return static_cast<int16_t>(address * 197 - 15000);
}

struct Filing {
    int16_t value;
    int64_t at;  // clock count of the notice
};

class DoubledAnswer : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        state.SetLinkFlag(1);
        state.SetRxWindow(kMain);
        scheduler.SetEventHook([this](const LinkEvent& e) { events.push_back(e.kind); });
        port.OnSend([this](const SentRequest& r) {
            const int64_t answerAt = clock.Now() + Micros(latencyMs);
            const bool copied = r.address == doubled && copyMs >= 0;
            const auto word = static_cast<uint16_t>(words.count(r.address) ? words[r.address] : Marker(r.address));
            line.push_back({answerAt, ReadAnswer(word)});
            arrivals[r.address] = answerAt;
            if (copied) {
                // Sent after the first, the copy's last byte comes its own wire time later at least.
                const auto bytes = ReadAnswer(word);
                const double copyAfterMs = WireTimeMs(static_cast<int>(bytes.size()), state.Baud()) + copyMs;
                line.push_back({answerAt + Micros(copyAfterMs), bytes, true});
                doubled = -1;  // its repeats, if any, are answered once
            }
        });
    }

    static int64_t Micros(double ms) { return static_cast<int64_t>(ms * 1000.0); }

    // Scans kFirst..last once on the simulated line, step by step: bytes due
    // arrive and are handled, the worker ticks, and the receive handling takes
    // the messages posted to it, as the two threads would.
    void Run()
    {
        std::vector<int> addresses;
        for (int a = kFirst; a <= last; ++a)
            if (a != kRegLinkCheck)
                addresses.push_back(a);
        scheduler.QueueReads(addresses);
        scheduler.StartAt(kFirst);
        for (double t = 0; t < kRunMs; t += kStepMs) {
            for (auto it = line.begin(); it != line.end();) {
                if (it->at > clock.Now()) {
                    ++it;
                    continue;
                }
                if (it->copy)
                    copyLandedDuring = state.BusFree() == 0 ? port.Sent().back().address : -1;
                port.Receive(it->bytes);
                it = line.erase(it);
                handler.OnRxData();
            }
            for (int i = 0; i < 4; ++i)
                scheduler.Tick();
            PostedMessage m;
            while (sink.Count() > 0 && sink.Take(m, 0)) {
                if (m.message == WM_RX_DATA)
                    handler.OnMessage(m.message);
                else if (m.message == WM_REG_VALUE && m.window == kMain && m.wParam >= kFirst && m.wParam <= static_cast<WPARAM>(last) &&
                         m.wParam != kRegLinkCheck)
                    filed[static_cast<int>(m.wParam)].push_back({static_cast<int16_t>(m.lParam), clock.Now()});
            }
            if (line.empty() && state.BusFree() == 1 && scheduler.PendingCount() == 0)
                break;  // scanned, or given up
            clock.AdvanceMs(kStepMs);
        }
    }

    bool GivenUpOverTheDuplicate() const
    {
        return state.LinkFlag() == 0 &&
               std::find(events.begin(), events.end(), LinkEventKind::DuplicateAnswer) != events.end();
    }

    int last = kLast;
    double latencyMs = 1.0;
    double copyMs = -1.0;  // below 0: no copy
    int doubled = kFirst;
    std::map<int, int> words;  // registers that do not hold their marker
    std::vector<LinkEventKind> events;
    struct Arrival {
        int64_t at;
        std::vector<uint8_t> bytes;
        bool copy = false;
    };
    int copyLandedDuring = -1;  // the request on the line when the copy came; -1: none
    std::vector<Arrival> line;
    std::map<int, int64_t> arrivals;  // of each register's own answer
    std::map<int, std::vector<Filing>> filed;
};

struct CopyCase {
    double latencyMs;
    double copyMs;
    int baud;
};

class CopiedAnswer : public DoubledAnswer, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopiedAnswer, IsNeverFiledUnderAnotherRegisterAndTheLinkIsGivenUp)
{
    const CopyCase& c = GetParam();
    latencyMs = c.latencyMs;
    copyMs = c.copyMs;
    state.SetBaud(c.baud);
    Run();
    EXPECT_TRUE(GivenUpOverTheDuplicate());
    for (const auto& [address, filings] : filed) {
        EXPECT_EQ(filings.size(), 1u) << "register " << address;
        for (const Filing& f : filings)
            EXPECT_EQ(f.value, Marker(address)) << "register " << address;
    }
    EXPECT_EQ(filed.count(kLast), 0u) << "the scan went on past the copy";
}

std::string CopyCaseName(const ::testing::TestParamInfo<CopyCase>& info)
{
    auto tenths = [](double ms) { return std::to_string(static_cast<int>(ms * 10)); };
    return "Latency" + tenths(info.param.latencyMs) + "Tenths_Copy" + tenths(info.param.copyMs) + "Tenths_" +
           std::to_string(info.param.baud);
}

std::vector<CopyCase> CopyCases()
{
    std::vector<CopyCase> cases;
    // From 0.3 ms, where the next register's answer can come before the copy
    // (see below), to 40 ms, where the copy lands before the next request or while the
    // next request awaits its answer.
    for (int baud : {9600, 57600, 115200})
        for (double latency : {0.3, 1.0, 3.0, 10.0, 40.0})
            for (double copy : {0.0, 1.0, 2.0, 4.0})
                cases.push_back({latency, copy, baud});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Timings, CopiedAnswer, ::testing::ValuesIn(CopyCases()), CopyCaseName);

// A fast drive: the next register's answer comes and is filed before the
// copy, which then lands while the request after it is on the line.
TEST_F(DoubledAnswer, CopyAfterTheNextRegistersAnswerIsHeldAndGivesTheLinkUp)
{
    latencyMs = 0.3;
    copyMs = 0.1;
    state.SetBaud(115200);
    Run();
    ASSERT_GE(copyLandedDuring, kFirst + 2);
    ASSERT_EQ(filed[kFirst + 1].size(), 1u);
    EXPECT_LT(filed[kFirst + 1][0].at, arrivals[kFirst] + Micros(WireTimeMs(7, 115200) + copyMs));
    EXPECT_EQ(filed.count(copyLandedDuring), 0u);
    EXPECT_TRUE(GivenUpOverTheDuplicate());
}

// A drive faster than one exchange a simulated step: more answers come
// within the window than are kept, so the one copied is no longer among them.
// Every answer is then held as a possible copy: the copy still never passes.
TEST_F(DoubledAnswer, CopyOfAnAnswerNoLongerKeptIsHeldAllTheSame)
{
    last = kRegisterCount - 1;
    latencyMs = 0.0;
    copyMs = 4.5;
    Run();
    // More than the 64 answers kept came between the copied one and its copy.
    EXPECT_GT(copyLandedDuring, kFirst + 65) << "the copied answer is still kept";
    EXPECT_TRUE(GivenUpOverTheDuplicate());
    for (const auto& [address, filings] : filed) {
        ASSERT_EQ(filings.size(), 1u) << "register " << address;
        EXPECT_EQ(filings[0].value, Marker(address)) << "register " << address;
    }
}

class EqualNeighbours : public DoubledAnswer, public ::testing::WithParamInterface<double> {};

// The next register holds the same value: its answer equals the one before
// and is held, then filed once no other answer came; the link stays up.
TEST_P(EqualNeighbours, AreFiledAfterTheHoldAndTheLinkStaysUp)
{
    latencyMs = GetParam();
    words[kFirst + 1] = Marker(kFirst);
    Run();
    EXPECT_EQ(state.LinkFlag(), 1);
    EXPECT_TRUE(events.empty());
    for (int a = kFirst; a <= kLast; ++a) {
        ASSERT_EQ(filed[a].size(), 1u) << "register " << a;
        EXPECT_EQ(filed[a][0].value, words.count(a) ? words[a] : Marker(a)) << "register " << a;
    }
    // Held until the request's own answer would have come, were this one a
    // copy: half the drive's latency again after the send, and a
    // millisecond; nothing came after it, so no longer.
    const int64_t sentAt = arrivals[kFirst + 1] - Micros(latencyMs);
    const int64_t due = sentAt + Micros(1.5 * latencyMs + 1.0);
    EXPECT_GE(filed[kFirst + 1][0].at, due);
    EXPECT_LE(filed[kFirst + 1][0].at, due + Micros(2 * kStepMs));
    EXPECT_LE(filed[kFirst + 2][0].at - arrivals[kFirst + 2], Micros(kStepMs)) << "a differing answer waits";
}

INSTANTIATE_TEST_SUITE_P(Latencies, EqualNeighbours, ::testing::Values(0.2, 1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return "Latency" + std::to_string(static_cast<int>(info.param * 10)) + "Tenths";
                         });

// A byte that comes after a held answer (noise, or the start of another
// answer) keeps it held until the line has been silent for the inter-frame
// gap past that byte, even when the hold time is over before then.
TEST_F(DoubledAnswer, BytesAfterAHeldAnswerKeepItHeldForTheGap)
{
    latencyMs = 1.0;
    words[kFirst + 1] = Marker(kFirst);
    port.OnSend([this](const SentRequest& r) {
        const int64_t answerAt = clock.Now() + Micros(latencyMs);
        const auto word = static_cast<uint16_t>(words.count(r.address) ? words[r.address] : Marker(r.address));
        line.push_back({answerAt, ReadAnswer(word)});
        arrivals[r.address] = answerAt;
        if (r.address == kFirst + 1)
            line.push_back({answerAt + Micros(0.5), {0x00}});  // within the hold
    });
    state.SetBaud(57600);
    Run();
    EXPECT_EQ(state.LinkFlag(), 1);
    ASSERT_EQ(filed[kFirst + 1].size(), 1u);
    EXPECT_EQ(filed[kFirst + 1][0].value, Marker(kFirst));
    const int64_t strayAt = arrivals[kFirst + 1] + Micros(0.5);
    EXPECT_GE(filed[kFirst + 1][0].at, strayAt + Micros(InterFrameGapMs(57600)));
    EXPECT_LE(filed[kFirst + 1][0].at, strayAt + Micros(InterFrameGapMs(57600) + 2 * kStepMs));
}

// Differing answers are filed as they come: no hold, whatever the latency.
TEST_F(DoubledAnswer, DifferingAnswersAreFiledAtOnce)
{
    for (double latency : {0.2, 3.0, 40.0}) {
        SCOPED_TRACE("latency " + std::to_string(latency));
        latencyMs = latency;
        filed.clear();
        arrivals.clear();
        clock.AdvanceMs(AnswerAgeMs());
        Run();
        EXPECT_EQ(state.LinkFlag(), 1);
        for (int a = kFirst; a <= kLast; ++a) {
            ASSERT_EQ(filed[a].size(), 1u) << "register " << a;
            EXPECT_EQ(filed[a][0].value, Marker(a));
            EXPECT_LE(filed[a][0].at - arrivals[a], Micros(kStepMs)) << "register " << a;
        }
    }
}

}  // namespace
