#include "LinkFixture.h"
#include "support/CaseNames.h"

#include <algorithm>
#include <vector>

namespace {

using Scheduler = LinkFixture;

TEST_F(Scheduler, EmptyTableSendsNothingWhileTheCursorCycles)
{
    scheduler.StartAt(0);
    scheduler.Tick();
    scheduler.Tick();
    EXPECT_EQ(scheduler.Cursor(), 1);
    for (int i = 2; i < 330; ++i)
        scheduler.Tick();
    EXPECT_EQ(scheduler.Cursor(), 0);  // one pass over 165 slots costs 330 ticks
    EXPECT_EQ(port.SentCount(), 0u);
    EXPECT_EQ(state.BusFree(), 1);
}

TEST_F(Scheduler, HaltedCursorSendsNothingUntilStartAt)
{
    scheduler.QueueRead(64);
    scheduler.QueueWrite(65, 7);
    EXPECT_EQ(scheduler.Cursor(), -1);
    EXPECT_FALSE(TickUntilSent(1000));

    scheduler.StartAt(0);
    EXPECT_EQ(Addresses(ServeAll([](int) { return 0; })), (std::vector<int>{64, 65}));

    // Halt during a wait: nothing more goes out, retries start over.
    scheduler.QueueRead(66);
    scheduler.StartAt(66);
    ASSERT_TRUE(TickUntilSent());
    clock.AdvanceMs(100);
    scheduler.Tick();
    EXPECT_EQ(scheduler.Retries(), 1);
    scheduler.Halt();
    EXPECT_EQ(scheduler.Retries(), 0);
    EXPECT_EQ(scheduler.Cursor(), -1);
    EXPECT_FALSE(TickUntilSent(1000));
    EXPECT_EQ(scheduler.SlotFunc(66), 3);  // still pending
}

// A second Connect queues the link check again and restarts the scan while the
// first check is on the line: a second request must not follow before its
// answer, or the two answers run together and never complete.
TEST_F(Scheduler, StartAtWhileARequestAwaitsItsAnswerWaitsForTheAnswer)
{
    scheduler.QueueRead(kRegLinkCheck);
    scheduler.StartAt(0);
    ASSERT_TRUE(TickUntilSent());
    scheduler.QueueRead(kRegLinkCheck);
    scheduler.QueueRead(20);
    scheduler.StartAt(0);
    EXPECT_EQ(state.BusFree(), 0);
    EXPECT_FALSE(TickUntilSent(50));  // nothing more while the answer is awaited

    Deliver(ReadAnswer(1));
    EXPECT_EQ(state.LinkFlag(), 1);
    // The scan restarts at 0 once the bus is free: 20, then the queued check again.
    EXPECT_EQ(Addresses(ServeAll([](int) { return 1; })), (std::vector<int>{kRegLinkCheck, 20, kRegLinkCheck}));

    // The same restart during an unanswered request: placed at the repetition.
    scheduler.QueueRead(30);
    scheduler.QueueRead(10);
    scheduler.StartAt(30);
    ASSERT_TRUE(TickUntilSent());
    scheduler.StartAt(0);
    clock.AdvanceMs(100);
    scheduler.Tick();  // time-out: the request is abandoned, the cursor goes to 0
    EXPECT_EQ(scheduler.Cursor(), 0);
    EXPECT_EQ(scheduler.Retries(), 0);
    EXPECT_EQ(state.StaleAnswers(), 1);  // its one send may still be answered
    clock.AdvanceMs(3 * (kAnswerTimeoutMs + kRepeatPauseMs));
    EXPECT_EQ(Addresses(ServeAll([](int) { return 2; })).back(), 30);
    EXPECT_EQ(scheduler.PendingCount(), 0);
}

struct OrderCase {
    int cursor;
    std::vector<int> queued;
    std::vector<int> sent;
};

void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << "cursor " << c.cursor << ", queued " << ::testing::PrintToString(c.queued) << ", sent "
        << ::testing::PrintToString(c.sent);
}

class ServiceOrder : public LinkFixture, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ServiceOrder, AscendingFromTheCursorWithWrapAround)
{
    const OrderCase& c = GetParam();
    scheduler.StartAt(c.cursor);
    for (int a : c.queued)
        scheduler.QueueRead(a);
    EXPECT_EQ(Addresses(ServeAll([](int a) { return a; })), c.sent);
    EXPECT_EQ(scheduler.PendingCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServiceOrder,
                         ::testing::Values(OrderCase{70, {64, 65, 66, 80}, {80, 64, 65, 66}},
                                           OrderCase{0, {99, 6, 164, 0}, {0, 6, 99, 164}},
                                           OrderCase{164, {0, 163, 164}, {164, 0, 163}},
                                           OrderCase{128, {128, 64}, {128, 64}}),
                         [](const ::testing::TestParamInfo<OrderCase>& info) {
                             std::string name = "Cursor " + std::to_string(info.param.cursor) + " Queued";
                             for (int a : info.param.queued)
                                 name += " " + std::to_string(a);
                             return casenames::Identifier(name);
                         });

// A group goes into the table in one step: a worker running meanwhile serves
// it in the cursor's order, whatever the queueing thread's pace.
TEST_F(Scheduler, GroupsAreQueuedAsOneStep)
{
    scheduler.StartAt(70);
    int sentBeforeAll = -1;
    port.OnSend([&](const SentRequest&) {
        if (sentBeforeAll < 0)
            sentBeforeAll = scheduler.PendingCount();
    });
    scheduler.QueueReads(kGroupGainPanel);
    const std::pair<int, int> writes[] = {{10, 1}, {70, 2}};
    scheduler.QueueWrites(writes);
    EXPECT_EQ(Addresses(ServeAll([](int a) { return a; })),
              (std::vector<int>{70, 80, 81, 82, 83, 96, 97, 10, 64, 65, 66}));
    EXPECT_EQ(sentBeforeAll, 11);
    EXPECT_EQ(port.Sent()[0], (SentRequest{6, 70, 2, {}}));
}

TEST_F(Scheduler, QueueingOntoAPendingSlotReplacesItsOperation)
{
    scheduler.QueueRead(64);
    scheduler.QueueWrite(64, 1000);
    scheduler.QueueWrite(65, 1000);
    scheduler.QueueRead(65);
    EXPECT_EQ(scheduler.PendingCount(), 2);
    scheduler.StartAt(0);
    const std::vector<SentRequest> sent = ServeAll([](int) { return 0; });
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (SentRequest{6, 64, 1000, {}}));
    EXPECT_EQ(sent[1], (SentRequest{3, 65, 1, {}}));
}

TEST_F(Scheduler, OperationQueuedWhileItsSlotIsInFlightIsNotLost)
{
    scheduler.QueueRead(64);
    scheduler.StartAt(64);
    ASSERT_TRUE(TickUntilSent());
    scheduler.QueueWrite(64, 5);  // a download while the read of 64 awaits its answer
    Deliver(ReadAnswer(1));
    scheduler.Tick();
    EXPECT_EQ(scheduler.Cursor(), 65);
    EXPECT_EQ(scheduler.SlotFunc(64), 6);
    ASSERT_TRUE(TickUntilSent());  // on the next pass
    EXPECT_EQ(port.Sent().back(), (SentRequest{6, 64, 5, {}}));

    // A slot found empty by the send phase and queued before the wait phase.
    Deliver(port.Sent().back().bytes);
    scheduler.Tick();
    EXPECT_EQ(scheduler.Cursor(), 65);
    scheduler.Tick();  // send phase: 65 is empty
    scheduler.QueueRead(65);
    scheduler.Tick();  // wait phase advances past 65
    EXPECT_EQ(scheduler.SlotFunc(65), 3);
    ASSERT_TRUE(TickUntilSent());
    EXPECT_EQ(port.Sent().back(), (SentRequest{3, 65, 1, {}}));

    // Queued again with the same operation after the request went out: the
    // answer on the way may predate what the new read wants, so it goes out again.
    Deliver(ReadAnswer(1));
    scheduler.Tick();
    scheduler.QueueRead(70);
    scheduler.StartAt(70);
    ASSERT_TRUE(TickUntilSent());
    scheduler.QueueRead(70);
    Deliver(ReadAnswer(2));
    scheduler.Tick();
    EXPECT_EQ(scheduler.PendingCount(), 1);
    EXPECT_EQ(scheduler.SlotFunc(70), 3);

    // The same after the answer was filed but before the worker's advance: a
    // new upload of the register must not vanish in that gap.
    ASSERT_TRUE(TickUntilSent());
    EXPECT_EQ(port.Sent().back(), (SentRequest{3, 70, 1, {}}));
    Deliver(ReadAnswer(3));
    scheduler.QueueRead(70);
    scheduler.Tick();
    EXPECT_EQ(scheduler.SlotFunc(70), 3);
    ASSERT_TRUE(TickUntilSent());
    EXPECT_EQ(port.Sent().back(), (SentRequest{3, 70, 1, {}}));
}

struct WriteCase {
    int address;
    int value;
    int word;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << "register " << c.address << ", value " << c.value << ", word " << c.word;
}

class WriteWords : public LinkFixture, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteWords, TheRequestCarriesTheLow16Bits)
{
    const WriteCase& c = GetParam();
    scheduler.QueueWrite(c.address, c.value);
    EXPECT_EQ(scheduler.SlotValue(c.address), c.word);
    scheduler.StartAt(0);
    ASSERT_TRUE(TickUntilSent());
    EXPECT_EQ(port.Sent()[0], (SentRequest{6, c.address, c.word, {}}));
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteWords,
                         ::testing::Values(WriteCase{49, -5, 0xFFFB}, WriteCase{10, 70000, 0x1170},
                                           WriteCase{64, -32768, 0x8000}, WriteCase{64, 65535, 0xFFFF},
                                           WriteCase{64, 1, 1}, WriteCase{64, 0, 0}),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                             return casenames::Identifier("Register " + std::to_string(info.param.address) + " Value " +
                                                          std::to_string(info.param.value));
                         });

TEST_F(Scheduler, AddressesOutsideTheTableAreRefused)
{
    scheduler.QueueRead(kRegisterCount);
    scheduler.QueueRead(-1);
    scheduler.QueueWrite(1000, 5);
    EXPECT_EQ(scheduler.PendingCount(), 0);
    scheduler.StartAt(kRegisterCount);
    EXPECT_EQ(scheduler.Cursor(), -1);
    EXPECT_FALSE(TickUntilSent(10));
}

TEST_F(Scheduler, TimeOutIsMeasuredOnTheStopwatch)
{
    scheduler.QueueRead(64);
    scheduler.StartAt(64);
    ASSERT_TRUE(TickUntilSent());
    clock.AdvanceMs(99.9);
    scheduler.Tick();
    EXPECT_EQ(scheduler.Retries(), 0);
    EXPECT_TRUE(clock.Sleeps().empty());
    clock.AdvanceMs(0.1);
    scheduler.Tick();
    EXPECT_EQ(scheduler.Retries(), 1);
    EXPECT_EQ(clock.Sleeps(), std::vector<int>{100});
    EXPECT_EQ(state.BusFree(), 1);
    EXPECT_EQ(scheduler.Cursor(), 64);
}

TEST_F(Scheduler, SilentDriveGivesUpAfterElevenSends)
{
    scheduler.QueueRead(kRegLinkCheck);
    scheduler.QueueRead(64);
    scheduler.QueueWrite(10, 3);
    scheduler.StartAt(kRegLinkCheck);
    state.SetLinkFlag(1);

    const int64_t start = clock.Now();
    ASSERT_TRUE(TickUntilSent());
    handler.OnBytes(ReadAnswer(0).data(), 3);  // a partial answer, discarded before the repeat
    EXPECT_EQ(state.GatheredCount(), 3);
    for (int i = 0; i < 100000 && sink.Count() == 0; ++i) {
        scheduler.Tick();
        if (state.BusFree() == 0)
            clock.AdvanceMs(10);
    }
    const double elapsedMs = static_cast<double>(clock.Now() - start) / 1000.0;

    const std::vector<SentRequest> sent = port.Sent();
    ASSERT_EQ(sent.size(), 11u);
    for (const SentRequest& r : sent)
        EXPECT_EQ(r.bytes, (std::vector<uint8_t>{0x01, 0x03, 0x00, 0x80, 0x00, 0x01, 0x85, 0xE2}));
    EXPECT_EQ(sink.Messages(), (std::vector<PostedMessage>{{kMain, WM_REG_VALUE, kRegLinkCheck, 0}}));
    EXPECT_EQ(clock.Sleeps(), std::vector<int>(10, 100));
    EXPECT_GE(elapsedMs, 2100.0);
    EXPECT_LT(elapsedMs, 2200.0);
    EXPECT_EQ(state.LinkFlag(), 0);
    EXPECT_EQ(state.GatheredCount(), 0);
    EXPECT_EQ(state.BusFree(), 1);
    EXPECT_EQ(scheduler.PendingCount(), 0);
    EXPECT_EQ(scheduler.SlotValue(64), -1);
    EXPECT_EQ(scheduler.SlotFunc(10), 0);
    EXPECT_EQ(scheduler.Cursor(), -1);
    EXPECT_EQ(scheduler.Retries(), 0);
    EXPECT_EQ(scheduler.State(), 0);
    EXPECT_FALSE(TickUntilSent(1000));

    // The give-up discarded the partial answer: the next one assembles from its
    // first byte. Each of the eleven sends may still be answered by a drive
    // slower than the repeats: the next request waits for a silence as long.
    scheduler.QueueRead(64);
    scheduler.StartAt(64);
    EXPECT_EQ(state.StaleAnswers(), kMaxRetries + 1);
    EXPECT_FALSE(TickUntilSent(20));
    clock.AdvanceMs((kMaxRetries + 1) * (kAnswerTimeoutMs + kRepeatPauseMs));
    ASSERT_TRUE(TickUntilSent());
    state.SetTargetWindow(kPage);
    Deliver(ReadAnswer(42));
    EXPECT_EQ(sink.Messages().back(), (PostedMessage{kPage, WM_REG_VALUE, 64, 42}));
}

TEST_F(Scheduler, RetriesBelongToTheRequestInFlight)
{
    scheduler.QueueRead(64);
    scheduler.QueueRead(65);
    scheduler.StartAt(64);
    // 64 is answered after five repetitions.
    for (int k = 0; k < 6; ++k) {
        ASSERT_TRUE(TickUntilSent());
        if (k < 5) {
            clock.AdvanceMs(100);
            scheduler.Tick();
        }
    }
    EXPECT_EQ(scheduler.Retries(), 5);
    Deliver(ReadAnswer(1));
    // Each of the six sends may still draw an answer: five are owed, and the
    // line stays quiet until they came or it was silent long enough. This
    // drive lost the five (it answers every request it gets at once).
    EXPECT_EQ(state.StaleAnswers(), 5);
    EXPECT_FALSE(TickUntilSent(50));
    clock.AdvanceMs(state.StaleWaitMs());
    EXPECT_EQ(handler.RegisterImage(64), 1);
    // 65 is never answered: it still gets all of its ten repetitions.
    auto linkNotice = [this] {
        for (const PostedMessage& m : sink.Messages())
            if (m.window == kMain && m.wParam == kRegLinkCheck)
                return true;
        return false;
    };
    for (int i = 0; i < 100000 && !linkNotice(); ++i) {
        scheduler.Tick();
        if (state.BusFree() == 0)
            clock.AdvanceMs(10);
    }
    const std::vector<int> sent = Addresses(port.Sent());
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 64), 6);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 65), 11);
}

TEST_F(Scheduler, CompletionWatchSetsAllDoneAfterTheLastAnswer)
{
    scheduler.BeginWatch();
    scheduler.StartAt(0);
    for (int a : {64, 65, 66, 80})
        scheduler.QueueRead(a);
    for (int a : {64, 65, 66}) {
        ASSERT_TRUE(TickUntilSent());
        EXPECT_EQ(port.Sent().back().address, a);
        Deliver(ReadAnswer(0));
        scheduler.Tick();  // the wait phase advances past the answered slot
        EXPECT_FALSE(scheduler.AllDone()) << "after " << a;
    }
    ASSERT_TRUE(TickUntilSent());
    EXPECT_FALSE(scheduler.AllDone());
    Deliver(ReadAnswer(0));
    scheduler.Tick();
    EXPECT_TRUE(scheduler.AllDone());

    // A new watch clears it; the next advance over an empty table sets it again.
    scheduler.BeginWatch();
    EXPECT_FALSE(scheduler.AllDone());
    scheduler.Tick();
    scheduler.Tick();
    EXPECT_TRUE(scheduler.AllDone());
}

// The request stays in flight through the pause before a repeat: an answer
// that is merely late ends it, and no repeat goes out.
TEST_F(Scheduler, AnswerDuringThePauseIsDeliveredAndNoRepetitionGoesOut)
{
    state.SetTargetWindow(kPage);
    scheduler.QueueRead(64);
    scheduler.QueueRead(65);
    scheduler.StartAt(64);
    ASSERT_TRUE(TickUntilSent());
    clock.AdvanceMs(100);
    clock.DuringSleep([this] { Deliver(ReadAnswer(100)); });  // the late answer to the first send
    scheduler.Tick();                                         // time-out: the pause, in which the answer comes
    clock.DuringSleep(nullptr);
    ASSERT_EQ(clock.Sleeps().size(), 1u);
    EXPECT_EQ(sink.Messages(), (std::vector<PostedMessage>{{kPage, WM_REG_VALUE, 64, 100}}));
    EXPECT_EQ(scheduler.Retries(), 0);
    EXPECT_EQ(scheduler.SlotValue(64), -1);

    ASSERT_TRUE(TickUntilSent());
    EXPECT_EQ(port.Sent().back(), (SentRequest{3, 65, 1, {}}));
    EXPECT_EQ(port.SentCount(), 2u);
}

// What the timed-out send left (a broken-off answer, a stray byte) is no
// part of the repeat's answer: its bytes are tagged with the earlier send,
// and the repeat's answer completes without a CRC error.
TEST_F(Scheduler, RepeatsAnswerCompletesWhateverTheTimedOutSendLeft)
{
    state.SetTargetWindow(kPage);
    scheduler.QueueRead(64);
    scheduler.StartAt(64);
    ASSERT_TRUE(TickUntilSent());
    Deliver({0x01, 0x03, 0x02, 0x00});  // a broken-off answer
    port.Receive({0x00});               // and a stray byte not yet taken
    clock.AdvanceMs(100);
    scheduler.Tick();
    EXPECT_EQ(scheduler.Retries(), 1);
    ASSERT_TRUE(TickUntilSent(1));
    Deliver(ReadAnswer(77));
    EXPECT_EQ(sink.Messages(), (std::vector<PostedMessage>{{kPage, WM_REG_VALUE, 64, 77}}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Scheduler, AnswerFailingTheCrcDropsTheSlot)
{
    scheduler.QueueRead(64);
    scheduler.QueueRead(65);
    scheduler.StartAt(64);
    ASSERT_TRUE(TickUntilSent());
    std::vector<uint8_t> bad = ReadAnswer(5);
    bad.back() ^= 0xFF;
    Deliver(bad);
    ASSERT_TRUE(TickUntilSent());
    EXPECT_EQ(port.Sent().back().address, 65);  // 64 is not repeated
    EXPECT_EQ(boxes, std::vector<std::string>{kCrcErrorText});
}

// The command-line tool's way: a damaged answer is no answer. The request
// goes out again after its time-out, within the same repeats, and the damage
// is still reported each time.
TEST_F(Scheduler, WithRepeatsADamagedAnswersRequestIsSentAgain)
{
    state.SetRepeatsDamagedAnswers(true);
    state.SetTargetWindow(kPage);
    std::vector<LinkEvent> events;
    scheduler.SetEventHook([&](const LinkEvent& e) { events.push_back(e); });
    std::vector<uint8_t> bad = ReadAnswer(5);
    bad.back() ^= 0xFF;

    scheduler.QueueRead(64);
    scheduler.QueueRead(65);
    scheduler.StartAt(64);
    ASSERT_TRUE(TickUntilSent());
    Deliver(bad);
    EXPECT_EQ(state.BusFree(), 0) << "the request is still awaiting its answer";
    clock.AdvanceMs(100);
    ASSERT_TRUE(TickUntilSent());
    EXPECT_EQ(port.Sent().back().address, 64) << "64 is sent again";
    EXPECT_EQ(scheduler.Retries(), 1);
    Deliver(ReadAnswer(77));
    EXPECT_EQ(sink.Messages(), (std::vector<PostedMessage>{{kPage, WM_REG_VALUE, 64, 77}}));
    EXPECT_EQ(boxes, std::vector<std::string>{kCrcErrorText});
    ASSERT_TRUE(TickUntilSent());
    EXPECT_EQ(port.Sent().back().address, 65);

    // Every answer damaged: the link is lost after the repeats, as with no answer.
    Deliver(ReadAnswer(6));
    scheduler.ClearAll();
    events.clear();
    scheduler.QueueRead(66);
    scheduler.StartAt(66);
    const size_t before = port.SentCount();
    for (int i = 0; i < 100000 && (events.empty() || events.back().kind != LinkEventKind::LinkLost); ++i) {
        const size_t sent = port.SentCount();
        scheduler.Tick();
        if (port.SentCount() > sent)
            Deliver(bad);
        else if (state.BusFree() == 0)
            clock.AdvanceMs(10);
    }
    EXPECT_EQ(port.SentCount() - before, 11u);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, LinkEventKind::LinkLost);
}

// A cancelled upload takes back its reads; a write and other reads stay,
// and a dropped read already on the line still gets its answer.
TEST_F(Scheduler, DroppedReadsAreNotSentWhileWritesAndOtherReadsStay)
{
    scheduler.QueueRead(64);
    scheduler.QueueRead(65);
    scheduler.QueueRead(66);
    scheduler.QueueWrite(70, 5);
    scheduler.StartAt(64);
    ASSERT_TRUE(TickUntilSent());
    ASSERT_EQ(port.Sent().back().address, 64);
    const int dropped[] = {64, 66, 70};
    scheduler.DropQueuedReads(dropped);
    EXPECT_EQ(scheduler.PendingCount(), 2) << "65 and the write to 70";
    Deliver(ReadAnswer(1));  // 64's answer still taken
    std::vector<int> sent;
    for (int i = 0; i < 10 && TickUntilSent(); ++i) {
        const SentRequest r = port.Sent().back();
        sent.push_back(r.address);
        Deliver(r.function == kFuncReadHolding ? ReadAnswer(2) : r.bytes);
    }
    EXPECT_EQ(sent, (std::vector<int>{65, 70}));
    EXPECT_EQ(scheduler.PendingCount(), 0);
}

// Connect during a link check that the drive never answers: the held-back
// StartAt wins over the time-out that ends the wait, so neither a repeat nor
// the give-up runs, the table keeps the Connect's link check and it goes out.
TEST_F(Scheduler, HeldBackStartAtWinsOverTheGiveUp)
{
    scheduler.QueueRead(kRegLinkCheck);
    scheduler.StartAt(kRegLinkCheck);
    for (int k = 0; k <= kMaxRetries; ++k) {
        ASSERT_TRUE(TickUntilSent()) << k;
        if (k < kMaxRetries) {
            clock.AdvanceMs(100);
            scheduler.Tick();
        }
    }
    EXPECT_EQ(scheduler.Retries(), kMaxRetries);  // the next time-out would give up
    scheduler.QueueRead(kRegLinkCheck);           // the user's Connect
    scheduler.StartAt(0);
    clock.AdvanceMs(100);
    scheduler.Tick();
    EXPECT_EQ(sink.Count(), 0u) << "no link notice";
    EXPECT_EQ(scheduler.Cursor(), 0);
    EXPECT_EQ(scheduler.Retries(), 0);
    EXPECT_EQ(scheduler.SlotFunc(kRegLinkCheck), kFuncReadHolding);
    // Each of the eleven sends may still be answered late: the line stays
    // quiet for them before the link check goes out.
    EXPECT_EQ(state.StaleAnswers(), kMaxRetries + 1);
    const size_t before = port.SentCount();
    EXPECT_FALSE(TickUntilSent(20));
    clock.AdvanceMs((2 * (kMaxRetries + 1) + 1) * (kAnswerTimeoutMs + kRepeatPauseMs));
    ASSERT_TRUE(TickUntilSent());
    EXPECT_EQ(port.SentCount(), before + 1);
    EXPECT_EQ(port.Sent().back().address, kRegLinkCheck);
}

TEST_F(Scheduler, PortThatHangsUpEndsTheLinkAtOnce)
{
    std::vector<LinkEvent> events;
    scheduler.SetEventHook([&](const LinkEvent& e) { events.push_back(e); });
    state.SetLinkFlag(1);
    scheduler.QueueRead(64);
    scheduler.QueueRead(65);
    scheduler.StartAt(64);
    ASSERT_TRUE(TickUntilSent());
    port.SetHungUp(true);
    scheduler.Tick();  // no waiting for the time-out and the repeats
    EXPECT_EQ(port.SentCount(), 1u);
    EXPECT_EQ(sink.Messages(), (std::vector<PostedMessage>{{kMain, WM_REG_VALUE, kRegLinkCheck, 0}}));
    EXPECT_EQ(state.LinkFlag(), 0);
    EXPECT_EQ(scheduler.PendingCount(), 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, LinkEventKind::PortGone);
    EXPECT_TRUE(clock.Sleeps().empty());
}

TEST_F(Scheduler, RepeatsAndTheGiveUpAreReportedAndTheTimeOutCanBeLonger)
{
    std::vector<LinkEvent> events;
    scheduler.SetEventHook([&](const LinkEvent& e) { events.push_back(e); });
    scheduler.SetAnswerTimeoutMs(400);
    scheduler.QueueRead(64);
    scheduler.StartAt(64);
    ASSERT_TRUE(TickUntilSent());
    clock.AdvanceMs(399);
    scheduler.Tick();
    EXPECT_TRUE(events.empty());
    clock.AdvanceMs(1);
    scheduler.Tick();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, LinkEventKind::Repeat);
    EXPECT_EQ(events[0].address, 64);
    EXPECT_EQ(events[0].count, 1);
    for (int i = 0; i < 100000 && sink.Count() == 0; ++i) {
        scheduler.Tick();
        if (state.BusFree() == 0)
            clock.AdvanceMs(10);
    }
    EXPECT_EQ(port.SentCount(), 11u);
    ASSERT_EQ(events.size(), 11u);
    EXPECT_EQ(events.back().kind, LinkEventKind::LinkLost);
}

// Late answers that never come hold the line quiet until it has been silent
// for twice as long as the answer took that came; a byte meanwhile moves the end.
TEST_F(Scheduler, QuietPeriodEndsAfterASilenceTwiceTheAnswersLatency)
{
    scheduler.QueueRead(64);
    scheduler.QueueRead(65);
    scheduler.StartAt(64);
    ASSERT_TRUE(TickUntilSent());
    clock.AdvanceMs(100);
    scheduler.Tick();  // one repeat, after the pause
    ASSERT_TRUE(TickUntilSent());
    clock.AdvanceMs(50);
    Deliver(ReadAnswer(1));  // 250 ms after the first send
    EXPECT_EQ(state.StaleAnswers(), 1);
    EXPECT_DOUBLE_EQ(state.StaleWaitMs(), 500.0);
    scheduler.Tick();  // advance to 65
    EXPECT_FALSE(TickUntilSent(20));
    clock.AdvanceMs(300);
    Deliver({0x00});  // noise: the line is not silent
    clock.AdvanceMs(499);
    EXPECT_FALSE(TickUntilSent(20));
    clock.AdvanceMs(1);
    ASSERT_TRUE(TickUntilSent());
    EXPECT_EQ(port.Sent().back().address, 65);
    EXPECT_EQ(state.StaleAnswers(), 0);
    EXPECT_TRUE(state.WroteOff());
}

// WaitForProgress must return at once whenever a tick can make progress.
TEST_F(Scheduler, WaitForProgressReturnsAtOnceWhenATickCanMakeProgress)
{
    state.SetPollRun(1);
    scheduler.QueueRead(64);
    scheduler.StartAt(64);
    scheduler.WaitForProgress(state.WakeCount());  // a pending slot and a free bus
    ASSERT_TRUE(TickUntilSent(1));
    scheduler.Tick();  // into the wait phase
    clock.AdvanceMs(100);
    scheduler.WaitForProgress(state.WakeCount());  // the deadline has passed
    scheduler.Tick();
    EXPECT_EQ(scheduler.Retries(), 1);

    scheduler.ClearAll();
    scheduler.BeginWatch();
    scheduler.WaitForProgress(state.WakeCount());  // the watch must see the table empty
    scheduler.Tick();
    scheduler.Tick();
    EXPECT_TRUE(scheduler.AllDone());

    scheduler.Halt();
    const uint64_t seen = state.WakeCount();
    scheduler.QueueRead(1);  // a change since `seen` was taken
    scheduler.WaitForProgress(seen);
    state.SetPollRun(0);
    scheduler.WaitForProgress(state.WakeCount());
}

}  // namespace

// A new request goes out as soon as the answer before it is taken, with no
// inter-frame wait, at any baud rate. A second copy of the last answer that
// comes before it shows as unasked; one that comes after it went out is taken
// for the next register's answer, and that register's own answer then comes
// while nothing is asked: the link is given up before the quiet point, and the
// copy's value never reaches 65.
TEST_F(Scheduler, NextRequestGoesOutAtOnceAndACopyOfTheLastAnswerNeverPassesForItsAnswer)
{
    enum class Copy { None, BeforeTheNextSend, AfterTheNextSend };
    for (const int baud : {9600, 19200, 57600, 115200}) {
        for (const Copy copy : {Copy::None, Copy::BeforeTheNextSend, Copy::AfterTheNextSend}) {
            SCOPED_TRACE(std::to_string(baud) + " baud, " +
                         (copy == Copy::None                ? "answer sent once"
                          : copy == Copy::BeforeTheNextSend ? "copy before the next send"
                                                            : "copy after the next send"));
            state.Reset();
            state.SetCurrentPort(&port);
            state.SetLinkFlag(1);
            state.SetBaud(baud);
            sink.Clear();
            scheduler.ClearAll();
            scheduler.QueueRead(64);
            scheduler.QueueRead(65);
            scheduler.StartAt(64);
            ASSERT_TRUE(TickUntilSent());
            const size_t sent = port.SentCount();
            Arrive(ReadAnswer(7));  // answered, and no time passes
            if (copy == Copy::BeforeTheNextSend) {
                Arrive(ReadAnswer(7));
                EXPECT_EQ(state.GiveUpRequested(), GiveUpReason::DuplicateAnswer);
            }
            EXPECT_EQ(TickUntilSent(20), copy != Copy::BeforeTheNextSend);
            EXPECT_EQ(port.SentCount(), sent + (copy == Copy::BeforeTheNextSend ? 0 : 1));
            if (copy == Copy::AfterTheNextSend) {
                clock.AdvanceMs(0.5);
                Arrive(ReadAnswer(7));
                EXPECT_EQ(state.BusFree(), 1) << "the copy is taken for 65's answer";
                clock.AdvanceMs(0.5);
                Arrive(ReadAnswer(8));  // 65's own answer: nothing asked for it now
                EXPECT_EQ(state.GiveUpRequested(), GiveUpReason::DuplicateAnswer);
            } else if (copy == Copy::None) {
                clock.AdvanceMs(0.5);
                Arrive(ReadAnswer(8));
            }
            for (int i = 0; i < 5; ++i) {
                scheduler.Tick();
                clock.AdvanceMs(LinkPolicy::kAnswerTimeoutMs);
            }
            DeliverPosted();
            EXPECT_EQ(state.LinkFlag(), copy == Copy::None ? 1 : 0);
            bool filed65 = false;
            for (const PostedMessage& m : sink.Messages()) {
                EXPECT_FALSE(m.message == WM_REG_VALUE && m.wParam == 65 && m.lParam != 8)
                    << "65 filed with " << m.lParam;
                filed65 = filed65 || (m.message == WM_REG_VALUE && m.wParam == 65);
            }
            EXPECT_EQ(filed65, copy == Copy::None);
        }
    }
}

// A drive that answers every send, later than the time-out: its latency is
// waited for, with half of it again as margin, up to ten times the time-out
// set; a slower one gives the link up.
struct LateDriveCase {
    double latencyMs;
    double timeoutMs;  // what the link waits for afterwards; 0: given up
};

void PrintTo(const LateDriveCase& c, std::ostream* os)
{
    *os << "latency " << c.latencyMs << " ms, ";
    if (c.timeoutMs == 0)
        *os << "given up";
    else
        *os << "waited for " << c.timeoutMs << " ms";
}

class LateDrive : public LinkFixture, public ::testing::WithParamInterface<LateDriveCase> {};

TEST_P(LateDrive, IsWaitedForUpToTenTimesTheTimeout)
{
    const LateDriveCase& c = GetParam();
    state.SetLinkFlag(1);
    scheduler.QueueRead(64);
    scheduler.QueueRead(65);
    scheduler.StartAt(64);
    ASSERT_TRUE(TickUntilSent());
    clock.AdvanceMs(100);
    scheduler.Tick();              // the time-out, the pause
    ASSERT_TRUE(TickUntilSent());  // the repeat, 200 ms after the first send
    clock.AdvanceMs(c.latencyMs - 200);
    Deliver(ReadAnswer(1));  // the first send's answer
    Deliver(ReadAnswer(1));  // the repeat's, later: the drive answers every send
    if (c.timeoutMs == 0) {
        EXPECT_EQ(state.GiveUpRequested(), GiveUpReason::TooSlow);
    } else {
        EXPECT_EQ(state.GiveUpRequested(), GiveUpReason::None);
        EXPECT_DOUBLE_EQ(state.AnswerTimeoutMs(), c.timeoutMs);
    }
}

INSTANTIATE_TEST_SUITE_P(Latencies, LateDrive,
                         ::testing::Values(LateDriveCase{250, 380}, LateDriveCase{600, 900}, LateDriveCase{800, 1000},
                                           LateDriveCase{1000, 1000}, LateDriveCase{1100, 0}),
                         [](const ::testing::TestParamInfo<LateDriveCase>& info) {
                             return "Latency" + std::to_string(static_cast<int>(info.param.latencyMs));
                         });
