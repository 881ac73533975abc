// The window layer: posted messages from any thread, window lifetimes, timers
// by id, modal runs as nested loops, and the bounded message pump.
#include "platform/qt/Dialog.h"
#include "platform/qt/MessagePump.h"
#include "platform/qt/QtMessageSink.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <thread>
#include <vector>

namespace {

constexpr uint32_t kTestMessage = WM_USER + 1;

// Records what reaches it; can end its modal run or run a nested one on a message.
class RecordingDialog : public CDialog {
public:
    LRESULT OnMessage(uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        received.push_back({GetSafeHwnd(), message, wParam, lParam});
        if (onMessage)
            onMessage(wParam);
        return 0;
    }
    void OnTimer(int id) override { timers.push_back(id); }
    bool OnInitDialog() override
    {
        ++inits;
        return true;
    }

    std::vector<PostedMessage> received;
    std::vector<int> timers;
    std::function<void(WPARAM)> onMessage;
    int inits = 0;
};

// Handles messages until `done()` or `ms` pass.
bool PumpUntil(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        PumpMessage(5);
    return done();
}

class WindowLayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }
    QtMessageSink& sink = QtMessageSink::Instance();
};

TEST_F(WindowLayerTest, PostsFromOtherThreadsArriveInOrderOnTheUiThread)
{
    RecordingDialog dlg;
    ASSERT_TRUE(dlg.Create());
    const WindowHandle h = dlg.GetSafeHwnd();
    ASSERT_NE(h, 0u);
    constexpr int kCount = 500;
    std::thread poster([&] {
        for (int i = 0; i < kCount; ++i)
            sink.Post(h, kTestMessage, static_cast<WPARAM>(i), -i);
    });
    poster.join();
    ASSERT_TRUE(PumpUntil([&] { return dlg.received.size() == kCount; }));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(dlg.received[i].wParam, static_cast<WPARAM>(i));
        EXPECT_EQ(dlg.received[i].lParam, -i);
    }
    dlg.DestroyWindow();
}

TEST_F(WindowLayerTest, MessagesForAWindowThatIsGoneAreDropped)
{
    RecordingDialog dlg;
    EXPECT_FALSE(sink.Post(dlg.GetSafeHwnd(), kTestMessage, 1, 0)) << "no window yet";
    ASSERT_TRUE(dlg.Create());
    EXPECT_FALSE(dlg.Create()) << "one window per object";
    EXPECT_EQ(dlg.inits, 1);
    const WindowHandle first = dlg.GetSafeHwnd();
    EXPECT_TRUE(sink.Post(first, kTestMessage, 1, 0));
    dlg.DestroyWindow();  // before the queued message is delivered
    dlg.DestroyWindow();  // idempotent
    EXPECT_EQ(dlg.GetSafeHwnd(), 0u);
    EXPECT_FALSE(sink.Post(first, kTestMessage, 2, 0));

    // A new window of the same object has a new handle: the old one stays dead.
    ASSERT_TRUE(dlg.Create());
    EXPECT_NE(dlg.GetSafeHwnd(), first);
    sink.Post(dlg.GetSafeHwnd(), kTestMessage, 3, 0);
    ASSERT_TRUE(PumpUntil([&] { return !dlg.received.empty(); }));
    PumpMessage(20);
    ASSERT_EQ(dlg.received.size(), 1u);
    EXPECT_EQ(dlg.received[0].wParam, 3u);
    dlg.DestroyWindow();
}

TEST_F(WindowLayerTest, TimersByIdRunUntilKilledAndDieWithTheWindow)
{
    RecordingDialog dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.SetTimer(1, 10);
    dlg.SetTimer(7, 10);
    ASSERT_TRUE(PumpUntil([&] {
        return std::count(dlg.timers.begin(), dlg.timers.end(), 1) >= 2 &&
               std::count(dlg.timers.begin(), dlg.timers.end(), 7) >= 2;
    }));
    dlg.KillTimer(7);
    EXPECT_FALSE(dlg.HasTimer(7));
    dlg.timers.clear();
    PumpUntil([&] { return dlg.timers.size() >= 3; });
    EXPECT_EQ(std::count(dlg.timers.begin(), dlg.timers.end(), 7), 0);
    dlg.DestroyWindow();
    EXPECT_FALSE(dlg.HasTimer(1));
}

TEST_F(WindowLayerTest, ModalRunsNestAndHandleMessagesWhileTheyWait)
{
    RecordingDialog outer, inner;
    // A message to the outer dialog opens the inner one modally from inside its
    // handler; a message to the inner one, handled in that nested run, ends it.
    outer.onMessage = [&](WPARAM w) {
        if (w == 1) {
            EXPECT_EQ(inner.DoModal(), 42);
            outer.EndDialog(7);
        }
    };
    inner.onMessage = [&](WPARAM w) {
        if (w == 2)
            inner.EndDialog(42);
    };
    QTimer::singleShot(0, [&] { sink.Post(outer.GetSafeHwnd(), kTestMessage, 1, 0); });
    QTimer::singleShot(50, [&] { sink.Post(inner.GetSafeHwnd(), kTestMessage, 2, 0); });
    EXPECT_EQ(outer.DoModal(), 7);
    EXPECT_EQ(outer.GetSafeHwnd(), 0u);
    EXPECT_EQ(inner.GetSafeHwnd(), 0u);
    EXPECT_EQ(inner.received.size(), 1u);
}

TEST_F(WindowLayerTest, PumpMessageWaitsNoLongerThanAsked)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 20; ++i)
        PumpMessage(5);
    // Twenty bounded waits with nothing to handle: well under a second, never a hang.
    EXPECT_LT(t.elapsed(), 1000);
}

}  // namespace
