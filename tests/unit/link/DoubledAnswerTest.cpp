// A drive on the fake clock that answers every request after its latency, one
// answer of it twice (or another device's answer once). The next request goes
// out as soon as an answer is taken, so the extra answer is taken for a later
// register's and every answer after it shifts by one; the drive's own answer
// to the burst's last request is then one too many and comes before the
// quiet point. Whatever the timing, no value reaches the owner under another
// register, and the link is given up unless the extra answer came after
// everything was proven.
#include "LinkFixture.h"
#include "link/ModbusFrames.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kFirst = 64;
constexpr int kLast = 127;
constexpr double kStepMs = 0.05;
constexpr double kRunMs = 6000.0;

int16_t Marker(int address)
{
    return static_cast<int16_t>(address * 197 - 15000);
}

class DoubledAnswer : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        state.SetLinkFlag(1);
        state.SetRxWindow(kMain);
        scheduler.SetEventHook([this](const LinkEvent& e) { events.push_back(e.kind); });
        port.OnSend([this](const SentRequest& r) { OnRequest(r); });
    }

    static int64_t Micros(double ms) { return static_cast<int64_t>(ms * 1000.0); }

    uint16_t Word(int address) const
    {
        const auto it = words.find(address);
        return static_cast<uint16_t>(it != words.end() ? it->second : Marker(address));
    }

    void OnRequest(const SentRequest& r)
    {
        ++requests;
        if (requests == lostRequest)
            return;
        const double latency = requests == lateRequest ? lateLatencyMs : latencyMs;
        const int64_t answerAt = clock.Now() + Micros(latency);
        const auto bytes = ReadAnswer(Word(r.address));
        line.push_back({answerAt, bytes});
        if (r.address == doubled && extraMs >= 0) {
            // Sent after the first, the extra answer's last byte comes its own wire time later at least.
            const auto extra = foreign ? ReadAnswer(static_cast<uint16_t>(Word(r.address) ^ 0x5A5A)) : bytes;
            const double afterMs = WireTimeMs(static_cast<int>(extra.size()), state.Baud()) + extraMs;
            line.push_back({answerAt + Micros(afterMs), extra});
            extraAt = answerAt + Micros(afterMs);
            doubled = -1;
        }
    }

    // Scans kFirst..last once on the simulated line, step by step: bytes due
    // arrive and are handled (the port's thread), the worker ticks, and the
    // owner's loop delivers what was proven.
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
                port.Receive(it->bytes);
                it = line.erase(it);
                handler.OnRxData();
            }
            for (int i = 0; i < 4; ++i)
                scheduler.Tick();
            PostedMessage m;
            while (sink.Count() > 0 && sink.Take(m, 0)) {
                if (m.message == WM_LINK_DELIVER) {
                    commits.push_back(clock.Now());
                    handler.Deliver();
                } else if (m.message == WM_REG_VALUE && m.wParam != kRegLinkCheck) {
                    filed[static_cast<int>(m.wParam)].push_back(static_cast<int16_t>(m.lParam));
                    lastFiledAt = clock.Now();
                }
            }
            if (line.empty() && state.BusFree() == 1 && scheduler.PendingCount() == 0 && !state.BurstOpen() &&
                !handler.DeliveryPending())
                break;  // scanned, or given up
            clock.AdvanceMs(kStepMs);
        }
    }

    // A line whose drive answers at a steady pace that timing can judge: a
    // wire at 115200 baud, or a pseudo-terminal whose drive takes longer
    // than the host's own delays.
    struct TimedLine {
        const char* what;
        bool wire;
        double latencyMs;
    };
    static constexpr TimedLine kTimedLines[] = {{"wire at 115200", true, 3.0}, {"pseudo-terminal", false, 6.0}};
    void ResetOn(const TimedLine& l)
    {
        state.Reset();
        state.SetCurrentPort(&port);
        state.SetLinkFlag(1);
        state.SetLineIsWire(l.wire);
        state.SetBaud(115200);
        scheduler.ClearAll();
        events.clear();
        filed.clear();
        line.clear();
        requests = 0;
        latencyMs = l.latencyMs;
    }

    bool GivenUp() const
    {
        return state.LinkFlag() == 0 && std::any_of(events.begin(), events.end(), [](LinkEventKind k) {
                   return k == LinkEventKind::DuplicateAnswer || k == LinkEventKind::AnswerTooSoon;
               });
    }

    void ExpectEveryValueItsOwn() const
    {
        for (const auto& [address, values] : filed) {
            EXPECT_EQ(values.size(), 1u) << "register " << address;
            for (int16_t v : values)
                EXPECT_EQ(v, static_cast<int16_t>(Word(address))) << "register " << address;
        }
    }

    int last = kLast;
    double latencyMs = 1.0;
    double extraMs = -1.0;  // below 0: no extra answer
    bool foreign = false;   // the extra answer is another device's, with other bytes
    int doubled = kFirst;
    int lostRequest = 0;  // this request (counted from 1) gets no answer
    int lateRequest = 0;  // ... is answered after lateLatencyMs
    double lateLatencyMs = 0.0;
    int requests = 0;
    int64_t extraAt = 0;
    int64_t lastFiledAt = 0;
    std::map<int, int> words;  // registers that do not hold their marker
    std::vector<LinkEventKind> events;
    std::vector<int64_t> commits;
    struct Arrival {
        int64_t at;
        std::vector<uint8_t> bytes;
    };
    std::vector<Arrival> line;
    std::map<int, std::vector<int16_t>> filed;
};

struct ExtraCase {
    double latencyMs;
    double extraMs;
    int baud;
    bool foreign;
};

void PrintTo(const ExtraCase& c, std::ostream* os)
{
    *os << "latency " << c.latencyMs << " ms, " << (c.foreign ? "a foreign answer" : "a copy") << " " << c.extraMs
        << " ms after, " << c.baud << " baud";
}

class ExtraAnswer : public DoubledAnswer, public ::testing::WithParamInterface<ExtraCase> {};

TEST_P(ExtraAnswer, NeverReachesTheOwnerUnderAnotherRegisterAndTheLinkIsGivenUp)
{
    const ExtraCase& c = GetParam();
    latencyMs = c.latencyMs;
    extraMs = c.extraMs;
    foreign = c.foreign;
    state.SetBaud(c.baud);
    Run();
    ExpectEveryValueItsOwn();
    EXPECT_TRUE(GivenUp());
    // An extra answer inside the scan comes before its quiet point: nothing
    // after it is filed. One after the whole scan was proven (a fast drive,
    // a late extra) finds every value filed and gives the link up all the same.
    if (extraAt < lastFiledAt) {
        ADD_FAILURE() << "a value was filed after the extra answer came";
    } else if (filed.count(kLast) != 0) {
        EXPECT_GT(extraAt, commits.back()) << "the scan was filed before the extra answer was seen";
    }
}

std::string ExtraCaseName(const ::testing::TestParamInfo<ExtraCase>& info)
{
    auto tenths = [](double ms) { return std::to_string(static_cast<int>(ms * 10)); };
    return "Latency" + tenths(info.param.latencyMs) + "Tenths_After" + tenths(info.param.extraMs) + "Tenths_" +
           std::to_string(info.param.baud) + (info.param.foreign ? "_Foreign" : "_Copy");
}

std::vector<ExtraCase> ExtraCases()
{
    std::vector<ExtraCase> cases;
    // From 0.3 ms, where several later answers come before the extra one, to
    // 40 ms; the extra answer from right after the first to 50 ms later.
    for (int baud : {9600, 57600, 115200})
        for (double latency : {0.3, 1.0, 3.0, 10.0, 40.0})
            for (double after : {0.0, 1.0, 4.0, 8.0, 25.0, 50.0})
                for (bool foreign : {false, true})
                    cases.push_back({latency, after, baud, foreign});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Timings, ExtraAnswer, ::testing::ValuesIn(ExtraCases()), ExtraCaseName);

// The extra answer comes inside the burst, and the answer after it is late
// (a 10 ms drive whose next answer takes 20 ms): the shift still leaves one
// answer too many before the quiet point.
TEST_F(DoubledAnswer, AnExtraAnswerWhoseNextAnswerIsLateIsCaughtAllTheSame)
{
    latencyMs = 10.0;
    extraMs = 2.0;
    lateRequest = 2;
    lateLatencyMs = 20.0;
    Run();
    ExpectEveryValueItsOwn();
    EXPECT_TRUE(GivenUp());
}

// An extra answer and, later in the burst, a lost one: their number evens
// out, so only the timing can tell. The answers after the extra one came
// sooner after their sends than the drive ever answers, and that gives the
// link up before anything is proven.
TEST_F(DoubledAnswer, AnExtraAnswerThenALostOneIsCaughtByItsTiming)
{
    for (const TimedLine& l : kTimedLines) {
        for (double after : {0.5, 1.5, 2.5}) {
            SCOPED_TRACE(std::string(l.what) + ", extra answer " + std::to_string(after) + " ms after the first");
            ResetOn(l);
            doubled = kFirst + 8;  // after enough answers to know the drive's pace
            extraMs = after;
            lostRequest = 20;
            Run();
            ExpectEveryValueItsOwn();
            EXPECT_TRUE(GivenUp());
        }
    }
}

// Right after the link came up the drive's latencies are not known yet: an
// extra answer and a lost one in the first reads are caught all the same,
// because a burst then holds no more answers than latencies were proven.
TEST_F(DoubledAnswer, AnExtraAnswerThenALostOneInTheFirstReadsIsCaught)
{
    for (const TimedLine& l : kTimedLines) {
        for (int lost : {3, 4, 6}) {
            for (double after : {0.5, 2.5}) {
                SCOPED_TRACE(std::string(l.what) + ", extra answer " + std::to_string(after) +
                             " ms after the first, request " + std::to_string(lost) + " lost");
                ResetOn(l);
                doubled = kFirst + 1;
                extraMs = after;
                lostRequest = lost;
                last = kFirst + 8;
                Run();
                ExpectEveryValueItsOwn();
                EXPECT_TRUE(GivenUp());
            }
        }
    }
}

TEST(BurstRoom, GrowsWithTheLatenciesProvenAndIsFreeOnceTheyAreEnough)
{
    EXPECT_EQ(LinkPolicy::BurstRoom(0), 2);
    EXPECT_EQ(LinkPolicy::BurstRoom(1), 2);
    EXPECT_EQ(LinkPolicy::BurstRoom(3), 3);
    EXPECT_GT(LinkPolicy::BurstRoom(LinkPolicy::kSteadyAfterSamples), kRegisterCount);
}

// Registers that hold the same value answer alike: nothing waits for them,
// they are filed at the quiet point, and the link stays up.
TEST_F(DoubledAnswer, EqualNeighboursGoOutBackToBackAndAreFiled)
{
    for (int a = kFirst; a <= kLast; ++a)
        words[a] = 0;
    latencyMs = 1.0;
    Run();
    EXPECT_EQ(state.LinkFlag(), 1);
    EXPECT_TRUE(events.empty());
    for (int a = kFirst; a <= kLast; ++a) {
        ASSERT_EQ(filed[a].size(), 1u) << "register " << a;
        EXPECT_EQ(filed[a][0], 0);
    }
    // 64 exchanges of 1 ms and the quiet points, nothing more.
    EXPECT_LT(lastFiledAt, Micros(64 * (latencyMs + kStepMs) + 3 * 10.0));
}

// Steady traffic (a long scan) is proven in bursts: a quiet point at least
// every 100 ms, and the whole scan filed.
TEST_F(DoubledAnswer, ALongScanHasAQuietPointAtLeastEvery100Ms)
{
    last = kRegisterCount - 1;
    latencyMs = 3.0;
    Run();
    EXPECT_EQ(state.LinkFlag(), 1);
    ASSERT_GE(commits.size(), 3u);
    int64_t before = 0;
    for (int64_t at : commits) {
        EXPECT_LE(at - before, Micros(LinkPolicy::kQuietPointEveryMs + 2 * kStepMs));
        before = at;
    }
    for (int a = kFirst; a <= last; ++a) {
        if (a != kRegLinkCheck) {
            EXPECT_EQ(filed[a].size(), 1u) << "register " << a;
        }
    }
}

// Nothing is delivered before its quiet point: the first values reach the
// owner only once the line stayed quiet after the burst's last send, twice
// the drive's latency, and on a wire an answer's time on the line too.
TEST_F(DoubledAnswer, ValuesReachTheOwnerOnlyAfterTheQuietPoint)
{
    struct Line {
        bool wire;
        double latencyMs;  // on a wire no less than the request's and the answer's time on it
        double answerOnTheLineMs;
    };
    for (const Line& l : {Line{false, 2.0, 0.0}, Line{true, 4.0, WireTimeMs(7, 57600)}}) {
        SCOPED_TRACE(l.wire ? "wire" : "pseudo-terminal");
        state.Reset();
        state.SetCurrentPort(&port);
        state.SetLinkFlag(1);
        state.SetLineIsWire(l.wire);
        state.SetBaud(57600);
        scheduler.ClearAll();
        filed.clear();
        commits.clear();
        requests = 0;
        last = kFirst + 1;  // a fresh link's burst: two answers at most
        latencyMs = l.latencyMs;
        const int64_t start = clock.Now();
        Run();
        ASSERT_EQ(filed.size(), 2u);
        ASSERT_EQ(commits.size(), 1u);
        const int64_t lastSent = start + Micros(latencyMs);  // two exchanges back to back
        EXPECT_GE(commits[0], lastSent + Micros(2 * latencyMs + l.answerOnTheLineMs) - Micros(kStepMs));
        EXPECT_LE(commits[0], lastSent + Micros(2 * latencyMs + l.answerOnTheLineMs) + Micros(4 * kStepMs));
    }
}

}  // namespace
