// The receive handling on a line that is not clean: each case delivers what a
// real drive and adapter may send for one request and checks what is taken.
#include "LinkFixture.h"
#include "support/CaseNames.h"

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Cat(std::vector<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

const std::vector<uint8_t> kReadRequest64 = {0x01, 0x03, 0x00, 0x40, 0x00, 0x01, 0x85, 0xDE};
const std::vector<uint8_t> kWriteRequest64 = {0x01, 0x06, 0x00, 0x40, 0x03, 0xE8, 0x88, 0xA0};

class LineFaults : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        handler.SetEventHook([this](const LinkEvent& e) { events.push_back(e); });
    }
    void Request(int address, int function = kFuncReadHolding, int value = 1, int sends = 1)
    {
        PutInFlight(address, function, value, sends);
    }
    std::vector<LinkEventKind> Kinds() const
    {
        std::vector<LinkEventKind> out;
        for (const LinkEvent& e : events)
            out.push_back(e.kind);
        return out;
    }
    // Delivers `bytes` in chunks of `chunk` (0: all at once); then the line
    // stays quiet, and what was taken is proven and delivered.
    RxOutcome DeliverIn(const std::vector<uint8_t>& bytes, size_t chunk)
    {
        RxOutcome last = RxOutcome::Nothing;
        if (chunk == 0)
            chunk = bytes.size();
        for (size_t i = 0; i < bytes.size(); i += chunk) {
            const size_t n = std::min(chunk, bytes.size() - i);
            const RxOutcome o = handler.OnBytes(bytes.data() + i, static_cast<int>(n));
            if (o != RxOutcome::Nothing)
                last = o;
        }
        Prove();
        return last;
    }

    std::vector<LinkEvent> events;
};

struct ReadCase {
    const char* what;
    std::vector<uint8_t> bytes;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.what << ": " << casenames::HexBytes(c.bytes);
}

class ReadOnADirtyLine : public LineFaults, public ::testing::WithParamInterface<ReadCase> {};

// Whatever comes around it, the value filed is the one the answer carries,
// under the register asked for, and the next request starts clean.
TEST_P(ReadOnADirtyLine, TakesTheAnswerAndNothingElse)
{
    for (size_t chunk : {size_t{0}, size_t{1}, size_t{3}}) {
        SCOPED_TRACE(std::string(GetParam().what) + ", chunk " + std::to_string(chunk));
        sink.Clear();
        Request(64);
        EXPECT_EQ(DeliverIn(GetParam().bytes, chunk), RxOutcome::Value);
        EXPECT_EQ(sink.Messages(), (std::vector<PostedMessage>{{kMain, WM_REG_VALUE, 64, 100}}));
        EXPECT_EQ(state.BusFree(), 1);
        EXPECT_EQ(state.GatheredCount(), 0);
        // The next register's answer is its own.
        Request(65);
        Deliver(ReadAnswer(200));
        EXPECT_EQ(sink.Messages().back(), (PostedMessage{kMain, WM_REG_VALUE, 65, 200}));
        EXPECT_TRUE(boxes.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReadOnADirtyLine,
    ::testing::Values(ReadCase{"clean", ReadAnswer(100)}, ReadCase{"stray 00 before", Cat({{0x00}, ReadAnswer(100)})},
                      ReadCase{"stray FF before", Cat({{0xFF}, ReadAnswer(100)})},
                      ReadCase{"stray 01 before", Cat({{0x01}, ReadAnswer(100)})},
                      ReadCase{"stray bytes after", Cat({ReadAnswer(100), {0x00, 0xFF}})},
                      ReadCase{"echo of the request first", Cat({kReadRequest64, ReadAnswer(100)})},
                      ReadCase{"noise, echo and a stray byte",
                               Cat({{0xFF, 0x00}, kReadRequest64, {0x00}, ReadAnswer(100)})}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return casenames::Identifier(info.param.what); });

// An answer that no send is waiting for means another talker on the line (a
// second drive at the same address) or a drive answering twice: nothing of
// that exchange is taken, and the link asks to be given up.
struct UnaskedCase {
    const char* what;
    int function;  // of the request in flight
    int value;
    std::vector<uint8_t> bytes;
    // The bytes begin with the request's own answer: delivered byte by byte,
    // it is taken before the second one shows (and forgotten with the give-up).
    bool beginsWithTheAnswer;
};

void PrintTo(const UnaskedCase& c, std::ostream* os)
{
    *os << c.what << ": function " << c.function << " value " << c.value << " in flight, "
        << casenames::HexBytes(c.bytes);
}

class UnaskedAnswer : public LineFaults, public ::testing::WithParamInterface<UnaskedCase> {};

TEST_P(UnaskedAnswer, NothingIsTakenAndTheLinkIsGivenUp)
{
    const UnaskedCase& c = GetParam();
    for (size_t chunk : {size_t{0}, size_t{1}}) {
        SCOPED_TRACE(std::string(c.what) + ", chunk " + std::to_string(chunk));
        state.Reset();
        sink.Clear();
        events.clear();
        Request(64, c.function, c.value);
        EXPECT_EQ(DeliverIn(c.bytes, chunk), RxOutcome::Unasked);
        if (chunk == 0 || !c.beginsWithTheAnswer) {
            EXPECT_EQ(sink.Count(), 0u);
            EXPECT_FALSE(handler.RegisterKnown(64));
        }
        EXPECT_EQ(state.GiveUpRequested(), GiveUpReason::DuplicateAnswer);
        // Until the link is given up, nothing more is taken.
        const size_t notices = sink.Count();
        Request(65, c.function, c.value);
        EXPECT_EQ(DeliverIn(c.function == kFuncReadHolding ? ReadAnswer(5) : kWriteRequest64, 0), RxOutcome::Nothing);
        EXPECT_EQ(sink.Count(), notices);
        EXPECT_FALSE(handler.RegisterKnown(65));
        // The give-up forgets what the drive sent.
        state.ForgetDriveValues();
        EXPECT_FALSE(handler.RegisterKnown(64));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnaskedAnswer,
                         ::testing::Values(UnaskedCase{"another write's answer before a read's", kFuncReadHolding, 1,
                                                       Cat({kWriteRequest64, ReadAnswer(100)}), false},
                                           UnaskedCase{"a read answered twice at once", kFuncReadHolding, 1,
                                                       Cat({ReadAnswer(100), ReadAnswer(100)}), true},
                                           UnaskedCase{"a second, different read answer", kFuncReadHolding, 1,
                                                       Cat({ReadAnswer(100), ReadAnswer(0x5A3E)}), true},
                                           UnaskedCase{"the answer to a write of another register", kFuncWriteSingle,
                                                       1000, WithCrc({0x01, 0x06, 0x00, 0x41, 0x03, 0xE8}), false},
                                           UnaskedCase{"the answer to a write of another value", kFuncWriteSingle, 1000,
                                                       WithCrc({0x01, 0x06, 0x00, 0x40, 0x03, 0xE9}), false},
                                           UnaskedCase{"a write answered twice", kFuncWriteSingle, 1000,
                                                       Cat({kWriteRequest64, kWriteRequest64}), true}),
                         [](const ::testing::TestParamInfo<UnaskedCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

// Bytes that came before a request was sent are never its answer, even when
// the handler takes them only after the send.
TEST_F(LineFaults, BytesFromBeforeTheSendAreNoAnswerToIt)
{
    scheduler.QueueRead(64);
    scheduler.QueueRead(65);
    scheduler.StartAt(64);
    ASSERT_TRUE(TickUntilSent());
    Deliver(ReadAnswer(64));
    EXPECT_EQ(sink.Messages().back(), (PostedMessage{kMain, WM_REG_VALUE, 64, 64}));
    scheduler.Tick();                  // advance to 65
    port.Receive(ReadAnswer(0x6464));  // a second answer to 64, not taken yet
    ASSERT_TRUE(TickUntilSent());
    EXPECT_EQ(port.Sent().back().address, 65);
    Deliver(ReadAnswer(65));
    EXPECT_FALSE(handler.RegisterKnown(65))
        << "the early bytes are no answer to 65, and nothing of the exchange is taken";
    EXPECT_EQ(sink.Count(), 1u);
    EXPECT_EQ(state.GiveUpRequested(), GiveUpReason::DuplicateAnswer);
    scheduler.Tick();  // the give-up
    EXPECT_EQ(scheduler.Cursor(), -1);
    EXPECT_EQ(state.LinkFlag(), 0);
    EXPECT_FALSE(handler.RegisterKnown(64));
}

TEST_F(LineFaults, ExceptionAnswerEndsTheRequestAsRefused)
{
    Request(150);
    EXPECT_EQ(DeliverIn(WithCrc({0x01, 0x83, 0x02}), 2), RxOutcome::Refused);
    EXPECT_EQ(sink.Count(), 0u);
    EXPECT_EQ(state.BusFree(), 1);
    EXPECT_EQ(state.GatheredCount(), 0);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().kind, LinkEventKind::Exception);
    EXPECT_EQ(events.front().address, 150);
    EXPECT_EQ(events.front().function, kFuncReadHolding);
    EXPECT_EQ(events.front().code, 2);
    EXPECT_STREQ(ExceptionName(2), "illegal data address");

    // A write refused the same way.
    events.clear();
    Request(64, kFuncWriteSingle, 1000);
    EXPECT_EQ(DeliverIn(WithCrc({0x01, 0x86, 0x03}), 0), RxOutcome::Refused);
    EXPECT_EQ(events.front().code, 3);
}

TEST_F(LineFaults, WriteAnswerMustRepeatTheAddressAndValue)
{
    Request(64, kFuncWriteSingle, 1000);
    // Part of the answer to a write of another register is not this one's beginning.
    EXPECT_EQ(DeliverIn({0x01, 0x06, 0x00, 0x41}, 0), RxOutcome::Nothing);
    EXPECT_EQ(handler.CompleteLength(), kNoCompleteLength);
    state.SetGatheredCount(0);
    EXPECT_EQ(state.BusFree(), 0);
    EXPECT_EQ(DeliverIn(kWriteRequest64, 0), RxOutcome::WriteEcho);
    ASSERT_EQ(Kinds(), (std::vector<LinkEventKind>{LinkEventKind::WriteAnswered, LinkEventKind::FrameReceived}));
    EXPECT_EQ(events.front().address, 64);
    EXPECT_EQ(events.front().value, 1000);
}

// The link check tells whether the line gives back what we send; from then on
// a write's echo (byte for byte its answer) is skipped, so the write is
// confirmed only by the drive's own answer.
TEST_F(LineFaults, EchoLearnedAtTheLinkCheckIsSkippedBeforeAWritesAnswer)
{
    const std::vector<uint8_t> check = {0x01, 0x03, 0x00, 0x80, 0x00, 0x01, 0x85, 0xE2};
    Request(kRegLinkCheck);
    EXPECT_EQ(DeliverIn(Cat({check, ReadAnswer(1)}), 0), RxOutcome::LinkCheck);
    EXPECT_TRUE(handler.LineEchoes());

    Request(64, kFuncWriteSingle, 1000);
    EXPECT_EQ(DeliverIn(kWriteRequest64, 0), RxOutcome::Nothing) << "the echo is no answer";
    EXPECT_EQ(state.BusFree(), 0);
    EXPECT_EQ(DeliverIn(kWriteRequest64, 0), RxOutcome::WriteEcho);

    // A line without echo: the next link check finds none, and a write's first
    // copy is its answer again.
    Request(kRegLinkCheck);
    EXPECT_EQ(DeliverIn(ReadAnswer(1), 0), RxOutcome::LinkCheck);
    EXPECT_FALSE(handler.LineEchoes());
    Request(64, kFuncWriteSingle, 1000);
    EXPECT_EQ(DeliverIn(kWriteRequest64, 0), RxOutcome::WriteEcho);
}

// A request sent three times may draw three answers; the two late ones are
// counted off while nothing is in flight and never reach the next register.
TEST_F(LineFaults, LateAnswersToARepeatedRequestAreCountedOff)
{
    state.SetTargetWindow(kPage);
    Request(20, kFuncReadHolding, 1, 3);
    Deliver(ReadAnswer(20));
    EXPECT_EQ(state.StaleAnswers(), 2);
    Deliver(ReadAnswer(21));
    EXPECT_EQ(state.StaleAnswers(), 1);
    Deliver(Cat({{0x00}, ReadAnswer(22)}));
    EXPECT_EQ(state.StaleAnswers(), 0);
    EXPECT_EQ(sink.Messages(), (std::vector<PostedMessage>{{kPage, WM_REG_VALUE, 20, 20}}));
    EXPECT_EQ(handler.RegisterImage(20), 20);
}

// One "Data validation errors" box at a time: errors while it is open are
// counted instead of stacking boxes.
TEST_F(LineFaults, CrcErrorsWhileTheBoxIsOpenAreCountedNotStacked)
{
    std::vector<uint8_t> bad = ReadAnswer(5);
    bad.back() ^= 0xFF;
    int nested = 0;
    SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
        boxes.push_back(text);
        // The box's own loop goes on handling answers meanwhile.
        for (int k = 0; k < 3; ++k, ++nested) {
            Request(65 + k);
            Deliver(bad);
        }
        return IDOK;
    });
    Request(64);
    Deliver(bad);
    EXPECT_EQ(boxes, std::vector<std::string>{kCrcErrorText});
    EXPECT_EQ(nested, 3);
    int counted = 0;
    for (const LinkEvent& e : events)
        if (e.kind == LinkEventKind::CrcError)
            counted = std::max(counted, e.count);
    EXPECT_EQ(counted, 3);
    EXPECT_EQ(state.BusFree(), 1);

    // Once closed, the next error shows a box again.
    SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
        boxes.push_back(text);
        return IDOK;
    });
    Request(70);
    Deliver(bad);
    EXPECT_EQ(boxes.size(), 2u);
}

}  // namespace
