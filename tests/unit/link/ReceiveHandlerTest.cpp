/*
 * Exercises the receive side of the link: bytes go to the handler as a drive would send them, and
 * the tests check the bus state, the register image, the posted notices, the monitor hook and the
 * reports of damaged answers. A request is normally put in flight first, because an answer does
 * not name its register on a read; the handler takes the address from the shared link state. A
 * good read answer is written to the image, then shown to the hook, then posted as a notice. Time
 * comes from a clock that the tests advance by hand, so expected times can be exact.
 */
#include "LinkFixture.h"
#include "support/CaseNames.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Adds a recording monitor hook to the link fixture. The hook samples image, sink and answer time
// at the moment it is called, since the order of these steps can no longer be told once the
// delivery has returned.
class Receive : public LinkFixture {
protected:
    // The defaults describe a read of one register. For a write, value is the word sent, which the
    // drive's answer has to repeat.
    void InFlight(int address, int function = kFuncReadHolding, int value = 1)
    {
        PutInFlight(address, function, value);
    }
    // State after a request has been answered. It does not fit a CRC error, which frees the bus
    // but keeps the in-flight address.
    void ExpectIdleAfterAnswer()
    {
        EXPECT_EQ(state.BusFree(), 1);
        EXPECT_EQ(state.InFlightAddress(), 0);
        EXPECT_EQ(state.GatheredCount(), 0);
        EXPECT_EQ(handler.CompleteLength(), kNoCompleteLength);
    }
    int hookCalls = 0;
    void SetUp() override
    {
        LinkFixture::SetUp();
        handler.SetMonitorHook([this](int address) {
            ++hookCalls;
            hookAddress = address;
            // The hook sees the image already written and no notice posted yet.
            hookImage = handler.RegisterImage(address);
            hookSawNotices = sink.Count();
            hookAnswerAtNs = handler.AnswerTakenAtNs();
        });
    }
    // -1 is neither a register address nor a time, so a hook that never ran cannot pass for one
    // that reported register 0.
    int hookAddress = -1;
    int hookImage = 0;
    size_t hookSawNotices = 0;
    int64_t hookAnswerAtNs = -1;
};

// A sample's time is when its answer came, not when its burst was proven: the
// monitor's curves and the analysis view keep the drive's own timing.
TEST_F(Receive, TheMonitorHookSeesWhenTheAnswerCame)
{
    clock.AdvanceMs(5);
    InFlight(64);
    Arrive(ReadAnswer(100));
    // Converts clock ticks to nanoseconds. The division is done first, so the result is exact only
    // if the frequency divides a billion evenly. Taken before the next advance: a hook reporting
    // the time of proof would be 20,000,000 ns too high.
    const int64_t cameAtNs = clock.Now() * (1'000'000'000 / clock.Frequency());
    clock.AdvanceMs(20);  // the quiet point
    Prove();
    ASSERT_EQ(hookCalls, 1);
    EXPECT_EQ(hookAnswerAtNs, cameAtNs);
}

TEST_F(Receive, AnswerInTwoPartsCompletesOnTheSecond)
{
    state.SetTargetWindow(kPage);
    InFlight(64);
    // Address, function and a byte count of 2 announce an answer of 3 + 2 + 2 = 7 bytes. With only
    // three here, the request must stay in flight.
    Deliver({0x01, 0x03, 0x02});
    EXPECT_EQ(state.GatheredCount(), 3);
    EXPECT_EQ(state.BusFree(), 0);
    EXPECT_EQ(sink.Count(), 0u);
    // The data word 0x0064 is 100; the CRC follows with its low byte first.
    Deliver({0x00, 0x64, 0xB9, 0xAF});
    EXPECT_EQ(sink.Messages(), (std::vector<PostedMessage>{{kPage, WM_REG_VALUE, 64, 100}}));
    EXPECT_EQ(handler.RegisterImage(64), 100);
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(hookAddress, 64);
    EXPECT_EQ(hookImage, 100);
    EXPECT_EQ(hookSawNotices, 0u);
    ExpectIdleAfterAnswer();
}

struct SignCase {
    int address;
    uint16_t word;
    int notice;
};

// Four digits plus the terminator fit the buffer for every 16-bit word. Used for both the failure
// text and the test names.
std::string Hex4(uint16_t word)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(word));
    return text;
}

// GoogleTest finds this overload through the argument's type and prints it on a failure instead of
// the raw bytes of the struct.
void PrintTo(const SignCase& c, std::ostream* os)
{
    *os << "register " << c.address << ", word 0x" << Hex4(c.word) << ", notice " << c.notice;
}

class SignExtension : public Receive, public ::testing::WithParamInterface<SignCase> {};

TEST_P(SignExtension, NoticeCarriesTheWordAsASignedValue)
{
    const SignCase& c = GetParam();
    InFlight(c.address);
    Deliver(ReadAnswer(c.word));
    ASSERT_EQ(sink.Count(), 1u);
    // No target window was set, so the notice goes to the main window. The word must be widened
    // with its sign: 0xFFFF arrives as -1, not as 65535.
    EXPECT_EQ(sink.Messages()[0], (PostedMessage{kMain, WM_REG_VALUE, static_cast<WPARAM>(c.address), c.notice}));
    EXPECT_EQ(handler.RegisterImage(c.address), static_cast<int16_t>(c.word));
}

// Covers both ends of the signed range: 0x7FFF stays 32767, while the next word, 0x8000, becomes
// -32768.
INSTANTIATE_TEST_SUITE_P(Cases, SignExtension,
                         ::testing::Values(SignCase{137, 0xFFFF, -1}, SignCase{64, 0x8000, -32768},
                                           SignCase{64, 0x7FFF, 32767}, SignCase{0, 0x0000, 0},
                                           SignCase{164, 0x1170, 4464}),
                         [](const ::testing::TestParamInfo<SignCase>& info) {
                             const SignCase& c = info.param;
                             // GoogleTest needs unique names without blanks or minus signs. The
                             // word is part of the name because register 64 occurs twice.
                             return casenames::Identifier("Register " + std::to_string(c.address) + " Word " +
                                                          Hex4(c.word) + " Is " + std::to_string(c.notice));
                         });

TEST_F(Receive, WriteEchoFreesTheBusDeliversNothingAndTheImageHoldsTheValueWritten)
{
    InFlight(64, kFuncWriteSingle, 1000);
    handler.OnBytes(ReadAnswer(9).data(), 0);  // nothing yet
    // The answer to a write repeats the request: register 0x0040 is 64 and 0x03E8 is 1000.
    Deliver({0x01, 0x06, 0x00, 0x40, 0x03, 0xE8, 0x88, 0xA0});
    EXPECT_EQ(sink.Count(), 0u);
    EXPECT_EQ(handler.RegisterImage(64), 1000);
    EXPECT_TRUE(handler.RegisterKnown(64));
    EXPECT_EQ(hookCalls, 0);
    ExpectIdleAfterAnswer();
}

// What the image knows: a register is known once the drive sent its value
// (a read answer, or the answer to a write repeating the value written), and
// forgotten with the link.
enum class Exchange {
    Read,
    ConfirmedWrite,
    WriteAnsweredWithAnotherValue,
    RefusedRead,
    RefusedWrite,
    ReadThenLostLink,
    LostLinkThenReadAgain
};

// An unknown register reads as 0 in the image, which is also a possible value, so the cases check
// the known flag beside it.
struct KnowledgeCase {
    const char* name;
    Exchange exchange;  // of register 70
    bool known;
    int16_t image;
};

void PrintTo(const KnowledgeCase& c, std::ostream* os)
{
    *os << c.name << ": " << (c.known ? "known" : "not known") << ", image " << c.image;
}

class ImageKnowledge : public Receive, public ::testing::WithParamInterface<KnowledgeCase> {
protected:
    // Plays one exchange on register 70 from request to outcome; the caller checks what the image
    // holds afterwards.
    void Run(Exchange e)
    {
        switch (e) {
        case Exchange::Read:
            InFlight(70);
            // 0xFFF6 is -10 as a signed word.
            Deliver(ReadAnswer(0xFFF6));
            break;
        case Exchange::ConfirmedWrite:
            InFlight(70, kFuncWriteSingle, 0x0123);
            Deliver(WithCrc({0x01, 0x06, 0x00, 70, 0x01, 0x23}));
            break;
        case Exchange::WriteAnsweredWithAnotherValue:
            InFlight(70, kFuncWriteSingle, 0x0123);
            // One more than the 0x0123 written: the drive did not confirm the value, so neither of
            // the two may be taken as known.
            Deliver(WithCrc({0x01, 0x06, 0x00, 70, 0x01, 0x24}));
            break;
        case Exchange::RefusedRead:
            InFlight(70);
            // A refusal carries the function code with its top bit set, 0x03 becoming 0x83, and
            // one exception code in place of data.
            Deliver(WithCrc({0x01, 0x83, 0x02}));
            break;
        case Exchange::RefusedWrite:
            InFlight(70, kFuncWriteSingle, 5);
            Deliver(WithCrc({0x01, 0x86, 0x02}));
            break;
        case Exchange::ReadThenLostLink:
            InFlight(70);
            Deliver(ReadAnswer(9));
            state.ForgetDriveValues();  // the scheduler's give-up, a Disconnect
            break;
        case Exchange::LostLinkThenReadAgain:
            InFlight(70);
            Deliver(ReadAnswer(9));
            // The second read must make the register known again with 11, so forgetting may not
            // block later answers.
            state.Reset();  // a new connection
            InFlight(70);
            Deliver(ReadAnswer(11));
            break;
        }
    }
};

TEST_P(ImageKnowledge, KnownOnlyWhatTheDriveSent)
{
    EXPECT_FALSE(handler.RegisterKnown(70));
    Run(GetParam().exchange);
    EXPECT_EQ(handler.RegisterKnown(70), GetParam().known);
    EXPECT_EQ(handler.RegisterImage(70), GetParam().image);
    // Catches an answer filed under a wrong address as well as under 70.
    for (int a = 0; a < kRegisterCount; ++a) {
        if (a != 70) {
            EXPECT_FALSE(handler.RegisterKnown(a)) << a;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Exchanges, ImageKnowledge,
    ::testing::Values(KnowledgeCase{"Read", Exchange::Read, true, -10},
                      KnowledgeCase{"ConfirmedWrite", Exchange::ConfirmedWrite, true, 0x0123},
                      KnowledgeCase{"WriteAnsweredWithAnotherValue", Exchange::WriteAnsweredWithAnotherValue, false, 0},
                      KnowledgeCase{"RefusedRead", Exchange::RefusedRead, false, 0},
                      KnowledgeCase{"RefusedWrite", Exchange::RefusedWrite, false, 0},
                      KnowledgeCase{"ReadThenLostLink", Exchange::ReadThenLostLink, false, 0},
                      KnowledgeCase{"LostLinkThenReadAgain", Exchange::LostLinkThenReadAgain, true, 11}),
    [](const ::testing::TestParamInfo<KnowledgeCase>& info) { return std::string(info.param.name); });

TEST_F(Receive, GiveUpForgetsWhatWasRead)
{
    InFlight(64);
    Deliver(ReadAnswer(100));
    ASSERT_TRUE(handler.RegisterKnown(64));
    // No drive: eleven sends, then the give-up.
    scheduler.StartAt(65);
    // The unanswered request is for 65, yet the give-up must also forget 64, which was read
    // successfully before.
    scheduler.QueueRead(65);
    while (state.LinkFlag() == 0 && scheduler.Cursor() >= 0 && port.SentCount() < 12) {
        scheduler.Tick();
        clock.AdvanceMs(50);
    }
    // Bounded at 5000 steps of 10 ms on the test clock, so a scheduler that never gives up fails
    // the assertion below instead of hanging here.
    for (int i = 0; i < 5000 && scheduler.Cursor() >= 0; ++i) {
        scheduler.Tick();
        clock.AdvanceMs(10);
    }
    ASSERT_EQ(scheduler.Cursor(), -1) << "the scheduler gave up";
    EXPECT_FALSE(handler.RegisterKnown(64));
    EXPECT_EQ(handler.RegisterImage(64), 0);
}

TEST_F(Receive, LinkCheckAnswerGoesToTheMainWindowWhileADialogIsTarget)
{
    state.SetTargetWindow(kPage);
    InFlight(kRegLinkCheck);
    Deliver(ReadAnswer(0x1234));
    EXPECT_EQ(state.LinkFlag(), 1);
    // The notice carries 0 although the drive sent 0x1234: the answer only shows that the link is
    // up, and its value goes neither to the image nor to the hook.
    EXPECT_EQ(sink.Messages(), (std::vector<PostedMessage>{{kMain, WM_REG_VALUE, kRegLinkCheck, 0}}));
    EXPECT_EQ(handler.RegisterImage(kRegLinkCheck), 0);
    EXPECT_EQ(hookCalls, 0);
    ExpectIdleAfterAnswer();
}

TEST_F(Receive, CrcErrorShowsOneBoxAndTheNextAnswerAssemblesFromItsFirstByte)
{
    InFlight(64);
    // The box runs a nested loop: the state must already be reset when it shows.
    int gatheredAtBox = -1;
    // Both start at -1, a value the state should not give, so the checks below also prove that the
    // box handler ran.
    int busFreeAtBox = -1;
    SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
        boxes.push_back(text);
        gatheredAtBox = state.GatheredCount();
        busFreeAtBox = state.BusFree();
        return IDOK;
    });
    // The answer for 100 with its two CRC bytes swapped; everything else in it is valid.
    Deliver({0x01, 0x03, 0x02, 0x00, 0x64, 0xAF, 0xB9});
    EXPECT_EQ(boxes, std::vector<std::string>{"Data validation errors"});
    EXPECT_EQ(gatheredAtBox, 0);
    EXPECT_EQ(busFreeAtBox, 1);
    EXPECT_EQ(state.InFlightAddress(), 64);  // left as it was
    EXPECT_EQ(handler.CompleteLength(), kNoCompleteLength);
    EXPECT_EQ(sink.Count(), 0u);
    EXPECT_EQ(handler.RegisterImage(64), 0);

    // The bytes of the damaged answer must be gone by now, or they would be put in front of this
    // one and spoil it too.
    InFlight(65);
    Deliver(ReadAnswer(7));
    EXPECT_EQ(sink.Messages(), (std::vector<PostedMessage>{{kMain, WM_REG_VALUE, 65, 7}}));
    EXPECT_EQ(boxes.size(), 1u);
}

// The owner's box function takes the CRC box in place of the process-wide
// hook; an empty one gives the box back to the hook.
TEST_F(Receive, TheCrcBoxGoesToTheBoxFunctionItsOwnerGave)
{
    std::vector<std::string> given;
    handler.SetMessageBox([&](const std::string& text, const std::string&, unsigned) {
        given.push_back(text);
        return IDOK;
    });
    const std::vector<uint8_t> damaged{0x01, 0x03, 0x02, 0x00, 0x64, 0xAF, 0xB9};
    InFlight(64);
    Deliver(damaged);
    EXPECT_EQ(given, std::vector<std::string>{"Data validation errors"});
    EXPECT_TRUE(boxes.empty()) << "the process-wide hook was called too";

    // Also drops the handler's reference to the local vector above.
    handler.SetMessageBox({});
    InFlight(64);
    Deliver(damaged);
    EXPECT_EQ(given.size(), 1u);
    EXPECT_EQ(boxes, std::vector<std::string>{"Data validation errors"});
}

TEST_F(Receive, ACrcErrorWithoutTheBoxIsStillAnEvent)
{
    std::vector<LinkEvent> events;
    handler.SetEventHook([&](const LinkEvent& e) { events.push_back(e); });
    // Turns off only the box; the event must still be reported and the state reset, since the
    // caller relies on the event alone.
    handler.SetShowsCrcBox(false);
    InFlight(64);
    Deliver({0x01, 0x03, 0x02, 0x00, 0x64, 0xAF, 0xB9});
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, LinkEventKind::CrcError);
    EXPECT_EQ(events[0].address, 64);
    EXPECT_EQ(state.GatheredCount(), 0);
    EXPECT_EQ(state.BusFree(), 1);

    // A second damaged answer must give a second event: the report is made each time, not once per
    // link.
    InFlight(65);
    Deliver({0x01, 0x03, 0x02, 0x00, 0x64, 0xAF, 0xB9});
    EXPECT_EQ(events.size(), 2u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Receive, ZeroBytesChangeNothing)
{
    InFlight(64);
    Deliver({0x01, 0x03});
    // Compared with itself later, so the test does not depend on what length two bytes already
    // imply.
    const int length = handler.CompleteLength();
    Deliver({});
    handler.OnBytes(nullptr, 0);
    // A valid pointer with a negative count: it must be treated as no bytes, not converted to a
    // huge unsigned length.
    handler.OnBytes(ReadAnswer(1).data(), -3);
    EXPECT_EQ(state.GatheredCount(), 2);
    EXPECT_EQ(handler.CompleteLength(), length);
    EXPECT_EQ(state.BusFree(), 0);
    EXPECT_EQ(sink.Count(), 0u);
}

TEST_F(Receive, GarbageThatCannotStartAnAnswerIsSkippedAndNeverFillsTheBuffer)
{
    InFlight(64);
    // Function 3 with a byte count of 0, then bytes that are no slave address.
    std::vector<uint8_t> garbage(700, 0xAA);
    garbage[0] = 0x01;
    garbage[1] = 0x03;
    garbage[2] = 0x00;
    Deliver(garbage);
    Deliver(garbage);
    // After 1400 bytes the gathered count is still below 8, so rejected bytes are discarded as
    // they come and do not pile up.
    EXPECT_LT(state.GatheredCount(), 8);
    EXPECT_EQ(sink.Count(), 0u);
    EXPECT_EQ(state.BusFree(), 0);
    Deliver(ReadAnswer(0x0102));
    EXPECT_EQ(sink.Messages(), (std::vector<PostedMessage>{{kMain, WM_REG_VALUE, 64, 0x0102}}));
    ExpectIdleAfterAnswer();

    // A partial answer left by a reset count (give-up, disconnect) is gone.
    InFlight(65);
    Deliver({0x01, 0x03, 0x02});
    state.SetGatheredCount(0);
    // Were 01 03 02 still held, the first two bytes of this answer would be read as the data word
    // 0x0103 and the CRC would fail.
    Deliver(ReadAnswer(5));
    EXPECT_EQ(sink.Messages().back(), (PostedMessage{kMain, WM_REG_VALUE, 65, 5}));
}

TEST_F(Receive, NoTargetWindowStillUpdatesTheImageAndCallsTheHook)
{
    state.SetTargetWindow(0);
    InFlight(145);
    Deliver(ReadAnswer(0xFFFE));
    // The image is filled whether or not a window listens; 0xFFFE is -2.
    EXPECT_EQ(handler.RegisterImage(145), -2);
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(sink.Count(), 0u);
    ExpectIdleAfterAnswer();
}

// A complete answer that nothing asked for is no value of any register.
TEST_F(Receive, AnswerWithNoRequestInFlightIsDropped)
{
    Deliver(ReadAnswer(33));
    InFlight(70);
    // The address 70 stays set while the bus is free, so the handler must go by the bus flag and
    // not by the address.
    state.SetBusFree(1);  // answered already
    Deliver(ReadAnswer(34));
    // An idle link has in-flight address 0, which is also a real register: a stray answer filed
    // without a check would land there.
    EXPECT_EQ(handler.RegisterImage(0), 0);
    EXPECT_EQ(handler.RegisterImage(70), 0);
    EXPECT_EQ(sink.Count(), 0u);
    EXPECT_EQ(state.GatheredCount(), 0);
    EXPECT_EQ(hookCalls, 0);
}

TEST_F(Receive, InFlightAddressOutsideTheImageStoresNothing)
{
    // The first address past the end, one below the start and one far outside. The answer still
    // ends the request, so a bad address cannot block the bus.
    for (int address : {kRegisterCount, -1, 100000}) {
        InFlight(address);
        Deliver(ReadAnswer(5));
        ExpectIdleAfterAnswer();
    }
    EXPECT_EQ(sink.Count(), 0u);
    EXPECT_EQ(hookCalls, 0);
}

TEST_F(Receive, ReadAnswerWithoutADataWordIsNoAnswer)
{
    // Byte count 0: bytes 3 and 4 would be the CRC, not a value. One
    // register was asked for, so this answers nothing and the request waits on.
    InFlight(64);
    Deliver(WithCrc({0x01, 0x03, 0x00}));
    EXPECT_EQ(sink.Count(), 0u);
    EXPECT_EQ(handler.RegisterImage(64), 0);
    EXPECT_EQ(state.BusFree(), 0);
    // The request was left waiting, so the proper answer still completes it with no new send.
    Deliver(ReadAnswer(8));
    EXPECT_EQ(sink.Messages(), (std::vector<PostedMessage>{{kMain, WM_REG_VALUE, 64, 8}}));
}

TEST_F(Receive, ClearRegisterImage)
{
    InFlight(70);
    // Puts a nonzero value in the image first; otherwise the loop below would pass even if the
    // clearing did nothing.
    Deliver(ReadAnswer(9));
    handler.ClearRegisterImage();
    for (int a = 0; a < kRegisterCount; ++a)
        EXPECT_EQ(handler.RegisterImageData()[a], 0);
}

}  // namespace
