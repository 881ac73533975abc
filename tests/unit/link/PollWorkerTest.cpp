// The real poll worker on the steady clock, with the receive handling where
// the drive link runs it: the fake drive answers on the worker's thread, a
// port thread of the test's own hands the bytes to the receive handling, and
// the worker proves each burst at its quiet point, both under one receive
// lock. The test thread plays the user-interface thread: it takes what was
// proven from its message queue.
#include "FakeDrivePort.h"
#include "link/LinkState.h"
#include "link/PollWorker.h"
#include "link/ReceiveHandler.h"
#include "link/RegisterScheduler.h"
#include "params/RegisterMap.h"
#include "platform/core/Clock.h"
#include "platform/core/Thread.h"
#include "platform/core/WindowMessages.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace {

constexpr WindowHandle kMain = 1;
constexpr int kGenerousMs = 10000;

uint16_t DriveWord(int address)
{
    return static_cast<uint16_t>(address * 300 - 20000);
}

class PollWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.SetCurrentPort(&port);
        state.SetMainWindow(kMain);
        state.SetTargetWindow(kMain);
        scheduler.SetBurstHandling(
            [this](int64_t now, int64_t lastSentAt, int64_t& dueAt) {
                std::lock_guard<std::mutex> guard(rxLock);
                return handler.CommitIfQuiet(now, lastSentAt, dueAt);
            },
            [this] {
                std::lock_guard<std::mutex> guard(rxLock);
                handler.DropProvisional();
            });
        portThread.Start([this] { RunPortThread(); });
    }
    void TearDown() override
    {
        worker.Stop();
        {
            std::lock_guard<std::mutex> guard(bytesLock);
            closing = true;
        }
        bytesCame.notify_one();
        portThread.Join();
    }

    // The port's thread: bytes that came are handled as they come.
    void RunPortThread()
    {
        std::unique_lock<std::mutex> lock(bytesLock);
        for (;;) {
            bytesCame.wait(lock, [this] { return closing || pendingBytes; });
            if (closing)
                return;
            pendingBytes = false;
            lock.unlock();
            {
                std::lock_guard<std::mutex> guard(rxLock);
                handler.OnRxData();
            }
            lock.lock();
        }
    }

    void AnswerEveryRequest()
    {
        port.OnSend([this](const SentRequest& r) {
            if (silent.load())
                return;
            port.Receive(r.function == kFuncReadHolding ? ReadAnswer(DriveWord(r.address)) : r.bytes);
            {
                std::lock_guard<std::mutex> guard(bytesLock);
                pendingBytes = true;
            }
            bytesCame.notify_one();
        });
    }

    void StartWorker()
    {
        state.SetPollRun(1);
        worker.Start();
    }

    // The user-interface loop: handles messages until `count` value notices
    // have arrived or nothing comes for a long while. Returns the notices.
    std::vector<PostedMessage> Pump(size_t count)
    {
        std::vector<PostedMessage> notices;
        PostedMessage m;
        while (notices.size() < count && sink.Take(m, kGenerousMs)) {
            if (!handler.OnMessage(m.message) && m.message == WM_REG_VALUE)
                notices.push_back(m);
        }
        return notices;
    }

    LinkState state;
    RecordingSink sink;
    FakeDrivePort port;
    CRegisterScheduler scheduler{state, SteadyClock::Instance(), sink};
    CReceiveHandler handler{state, sink};
    PollWorkerThread worker{scheduler};
    std::atomic<bool> silent{false};
    std::mutex rxLock;
    std::mutex bytesLock;
    std::condition_variable bytesCame;
    bool pendingBytes = false;
    bool closing = false;
    Thread portThread;
};

TEST_F(PollWorkerTest, UploadsAGroupAndStopsPromptly)
{
    AnswerEveryRequest();
    StartWorker();
    scheduler.StartAt(0);
    for (int a : kGroupPosLoop)
        scheduler.QueueRead(a);
    const std::vector<PostedMessage> notices = Pump(kGroupPosLoop.size());
    ASSERT_EQ(notices.size(), kGroupPosLoop.size());
    for (size_t i = 0; i < notices.size(); ++i) {
        EXPECT_EQ(notices[i].wParam, static_cast<WPARAM>(kGroupPosLoop[i]));
        EXPECT_EQ(notices[i].lParam, static_cast<int16_t>(DriveWord(kGroupPosLoop[i])));
    }
    EXPECT_EQ(port.SentCount(), kGroupPosLoop.size());
    worker.Stop();
    EXPECT_FALSE(worker.Running());
}

TEST_F(PollWorkerTest, QueueingFromAnotherThreadWhileTheWorkerRuns)
{
    AnswerEveryRequest();
    StartWorker();
    scheduler.StartAt(0);
    // Writes and reads of the same slots from another thread: a request must
    // never pair one operation's value with another's function code.
    std::atomic<bool> queued{false};
    Thread queuer;
    queuer.Start([&] {
        for (int round = 0; round < 50; ++round) {
            for (int a : kGroupVelLoop)
                scheduler.QueueWrite(a, 0x1234);
            for (int a : kGroupVelLoop)
                scheduler.QueueRead(a);
        }
        scheduler.QueueRead(kRegRunStatus);
        queued = true;
    });
    // The last operation queued for each slot is a read, so the last notice of
    // each slot carries the drive's word.
    std::map<int, int> lastNotice;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    PostedMessage m;
    while (std::chrono::steady_clock::now() < deadline) {
        if (sink.Take(m, 20)) {
            if (!handler.OnMessage(m.message) && m.message == WM_REG_VALUE)
                lastNotice[static_cast<int>(m.wParam)] = static_cast<int>(m.lParam);
        } else if (queued && scheduler.PendingCount() == 0 && state.BusFree() && !state.BurstOpen() &&
                   !handler.DeliveryPending()) {
            break;
        }
    }
    queuer.Join();
    EXPECT_EQ(scheduler.PendingCount(), 0);
    for (int a : kGroupVelLoop)
        EXPECT_EQ(lastNotice[a], static_cast<int16_t>(DriveWord(a))) << "address " << a;
    EXPECT_EQ(lastNotice[kRegRunStatus], static_cast<int16_t>(DriveWord(kRegRunStatus)));
    for (const SentRequest& r : port.Sent()) {
        if (r.function == kFuncWriteSingle)
            EXPECT_EQ(r.word, 0x1234) << "address " << r.address;
        else
            EXPECT_EQ(r.word, 1) << "address " << r.address;
    }
    worker.Stop();
    EXPECT_FALSE(worker.Running());
}

TEST_F(PollWorkerTest, SilentDriveLosesTheLinkAfterElevenSends)
{
    silent = true;
    AnswerEveryRequest();
    StartWorker();
    state.SetLinkFlag(1);
    scheduler.QueueRead(kRegLinkCheck);
    const auto start = std::chrono::steady_clock::now();
    scheduler.StartAt(kRegLinkCheck);
    const std::vector<PostedMessage> notices = Pump(1);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(notices, (std::vector<PostedMessage>{{kMain, WM_REG_VALUE, kRegLinkCheck, 0}}));
    EXPECT_EQ(port.SentCount(), 11u);
    EXPECT_EQ(state.LinkFlag(), 0);
    EXPECT_EQ(scheduler.Cursor(), -1);
    EXPECT_GE(elapsed, std::chrono::milliseconds(2100));  // 11 waits and 10 pauses at least
}

TEST_F(PollWorkerTest, StopJoinsAWorkerThatIsIdleOrWaitingForAnAnswer)
{
    // Idle: halted cursor.
    StartWorker();
    worker.Stop();
    EXPECT_FALSE(worker.Running());
    EXPECT_EQ(state.PollRun(), 0);

    // Idle on an empty table, then waiting for an answer that never comes.
    silent = true;
    AnswerEveryRequest();
    StartWorker();
    scheduler.StartAt(0);
    scheduler.QueueRead(5);
    for (int i = 0; i < 1000 && port.SentCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(port.SentCount(), 1u);
    worker.Stop();
    EXPECT_FALSE(worker.Running());
    // A worker started again picks up where the first one stopped.
    silent = false;
    StartWorker();
    EXPECT_EQ(Pump(1).size(), 1u);
}

// WaitForProgress blocks while nothing can move, and returns on the change.
TEST(WaitForProgressTest, BlocksUntilSomethingChanges)
{
    LinkState state;
    RecordingSink sink;
    FakeClock clock;
    CRegisterScheduler scheduler(state, clock, sink);
    state.SetPollRun(1);

    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"halted, then StartAt", [&] { scheduler.QueueRead(3); }, [&] { scheduler.StartAt(0); }},
        {"empty table, then a queue", [&] { scheduler.ClearAll(); }, [&] { scheduler.QueueWrite(9, 1); }},
        {"empty table, then the watch",
         [&] {
             scheduler.ClearAll();
             scheduler.EndWatch();
         },
         [&] { scheduler.BeginWatch(); }},
        {"halted, then poll-run cleared", [&] { scheduler.Halt(); }, [&] { state.SetPollRun(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        // Settle the ticks that still have something to do.
        for (int i = 0; i < 4; ++i)
            scheduler.Tick();
        std::atomic<bool> returned{false};
        Thread waiter;
        const uint64_t seen = state.WakeCount();
        waiter.Start([&] {
            scheduler.WaitForProgress(seen);
            returned = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(returned.load());
        c.change();
        waiter.Join();  // hangs, and the test times out, if the change is missed
        EXPECT_TRUE(returned.load());
        scheduler.EndWatch();
    }
}

}  // namespace
