#include "link/LinkAffinity.h"
#include "link/PortRegistry.h"
#include "link/RS485ProtocolOne.h"
#include "platform/core/MessageBox.h"

#include "support/PtyPair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>

namespace {

// Keeps every post, window 0 included, so that a post to no window is seen.
class AllPostsSink : public IMessageSink {
public:
    bool Post(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_posts.push_back({window, message, wParam, lParam});
        return window != 0;
    }
    std::vector<PostedMessage> Posts() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_posts;
    }

private:
    mutable std::mutex m_lock;
    std::vector<PostedMessage> m_posts;
};

class Protocol : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousBox = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            std::lock_guard<std::mutex> guard(m_boxLock);
            m_boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(m_previousBox);
        EXPECT_EQ(m_boxes, m_expectedBoxes) << "message boxes";
    }
    std::vector<std::string> Boxes()
    {
        std::lock_guard<std::mutex> guard(m_boxLock);
        return m_boxes;
    }
    std::vector<std::string> m_expectedBoxes;

    std::unique_ptr<RS485ProtocolOne> Open(const std::string& path)
    {
        return std::make_unique<RS485ProtocolOne>(path, 57600, 0, 8, 0, 2, sink);
    }

    PtyPair pty;
    AllPostsSink sink;

private:
    MessageBoxHandler m_previousBox;
    std::mutex m_boxLock;
    std::vector<std::string> m_boxes;
};

TEST_F(Protocol, ReceivedBytesArePostedToTheNotifyWindow)
{
    auto proto = Open(pty.SlavePath());
    ASSERT_TRUE(proto->Started());
    proto->SetNotifyWindow(5);
    const std::vector<uint8_t> answer{0x01, 0x03, 0x02, 0x00, 0x07, 0xF9, 0x86};
    pty.Write(answer);
    ASSERT_TRUE(WaitUntil([&] { return !sink.Posts().empty(); }));
    EXPECT_EQ(sink.Posts().front(), (PostedMessage{5, WM_RX_DATA, 0, 0}));

    uint8_t taken[kRxBufferSize];
    ASSERT_EQ(proto->TakeReceived(taken), 7);
    EXPECT_TRUE(std::equal(answer.begin(), answer.end(), taken));
}

TEST_F(Protocol, NothingIsPostedWhileTheNotifyWindowIsZero)
{
    auto proto = Open(pty.SlavePath());
    ASSERT_TRUE(proto->Started());
    uint8_t taken[kRxBufferSize];
    pty.Write({0x11, 0x22, 0x33});
    ASSERT_TRUE(WaitUntil([&] { return proto->TakeReceived(taken) > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the protocol thread act on it

    proto->SetNotifyWindow(9);
    pty.Write({0x44});
    ASSERT_TRUE(WaitUntil([&] { return !sink.Posts().empty(); }));
    for (const auto& post : sink.Posts())
        EXPECT_EQ(post.window, 9u);
}

TEST_F(Protocol, SendFrameAppendsTheCrcLowByteFirstAndWritesEightBytes)
{
    auto proto = Open(pty.SlavePath());
    ASSERT_TRUE(proto->Started());
    uint8_t request[8] = {0x01, 0x03, 0x00, 0x40, 0x00, 0x01};
    proto->SendFrame(request, 6);
    EXPECT_EQ(request[6], 0x85);
    EXPECT_EQ(request[7], 0xDE);
    const std::vector<uint8_t> expected{0x01, 0x03, 0x00, 0x40, 0x00, 0x01, 0x85, 0xDE};
    EXPECT_EQ(pty.Read(8), expected);

    // The sender's buffer is its own again at once: a new request goes out as built.
    uint8_t write[8] = {0x01, 0x06, 0x00, 0x40, 0x00, 0x0A};
    proto->SendFrame(write, 6);
    EXPECT_EQ(pty.Read(8), std::vector<uint8_t>(write, write + 8));
}

TEST_F(Protocol, FramesTheDeviceCannotTakeAtOnceGoOutWholeOnceAndInOrder)
{
    auto proto = Open(pty.SlavePath());
    ASSERT_TRUE(proto->Started());
    // The first frame overflows the terminal, so its rest is still being
    // written by the port's thread when the second is handed over.
    const auto big = Pattern(60000);
    std::vector<uint8_t> first(big.size() + 2);
    std::copy(big.begin(), big.end(), first.begin());
    proto->SendFrame(first.data(), static_cast<int>(big.size()));
    uint8_t second[8] = {0x01, 0x03, 0x00, 0x40, 0x00, 0x01};
    proto->SendFrame(second, 6);

    const auto got = pty.Read(first.size() + 8);
    ASSERT_EQ(got.size(), first.size() + 8);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), got.begin()));
    EXPECT_TRUE(std::equal(second, second + 8, got.begin() + static_cast<long>(first.size())));
    EXPECT_TRUE(pty.Read(1, 100).empty()) << "each frame written once";
}

TEST_F(Protocol, StopJoinsBothThreadsAndNothingIsAnnouncedAfterwards)
{
    auto proto = Open(pty.SlavePath());
    ASSERT_TRUE(proto->Started());
    proto->SetNotifyWindow(4);
    EXPECT_GE(LinkAffinity::Cpu(), 0) << "the link's threads share a CPU while the port is open";
    pty.Write({0x01});
    ASSERT_TRUE(WaitUntil([&] { return !sink.Posts().empty(); }));
    proto.reset();  // both threads joined; the port's thread announced through this object
    EXPECT_EQ(LinkAffinity::Cpu(), -1);
    const size_t posts = sink.Posts().size();
    pty.Write({0x02, 0x03});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(sink.Posts().size(), posts);
}

TEST_F(Protocol, MissingDeviceFailsTheStartAndKeepsTheErrno)
{
    auto proto = Open("/nonexistent/ttyARDEL1");
    EXPECT_FALSE(proto->Started());
    EXPECT_EQ(proto->OpenErrno(), ENOENT);
    uint8_t request[8] = {0x01, 0x03, 0x00, 0x40, 0x00, 0x01};
    proto->SendFrame(request, 6);  // nothing to send it to; must not crash
}

TEST_F(Protocol, HangUpOfTheFarEndLeavesBothThreadsIdleAndStoppable)
{
    auto proto = Open(pty.SlavePath());
    ASSERT_TRUE(proto->Started());
    proto->SetNotifyWindow(3);
    pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] {
        auto reports = proto->Port().Reports();
        return std::find(reports.begin(), reports.end(), "ReadFile()") != reports.end();
    }));

    const double before = ProcessCpuMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double used = ProcessCpuMs() - before;
    RecordProperty("cpu_ms_over_500ms_after_hangup", std::to_string(used));
    EXPECT_LT(used, 100.0) << "a thread spins after the hang-up";

    uint8_t request[8] = {0x01, 0x03, 0x00, 0x40, 0x00, 0x01};
    proto->SendFrame(request, 6);  // dropped by the dead port
    proto.reset();                 // joins both threads
}

// The wait of the protocol thread fails: the thread shows its message and
// ends; nothing is announced any more, and StopProtocol still joins.
TEST_F(Protocol, FailedWaitShowsItsMessageAndEndsTheThread)
{
    auto proto = Open(pty.SlavePath());
    ASSERT_TRUE(proto->Started());
    proto->FailNextWait();
    pty.Write({0x00});  // wakes the thread; its wait fails
    ASSERT_TRUE(WaitUntil([&] { return !Boxes().empty(); }));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"RS485ProtocolOne Thread Unknown Error Occurs"});
    m_expectedBoxes = Boxes();

    proto->SetNotifyWindow(4);
    pty.Write({0x01, 0x02});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const auto& post : sink.Posts())
        EXPECT_NE(post.message, WM_RX_DATA) << "the ended thread announced bytes";
    proto.reset();  // joins both threads
}

// The registry's box function reaches the protocol objects it creates and
// those it holds already; the protocol thread's box goes there, not to the
// process-wide hook (the fixture checks that the hook saw none).
TEST_F(Protocol, TheProtocolThreadsBoxGoesToTheRegistrysBoxFunction)
{
    struct Case {
        const char* name;
        bool setBeforeOpen;
    };
    for (const Case& c : {Case{"set before the open", true}, Case{"set while the port runs", false}}) {
        SCOPED_TRACE(c.name);
        PtyPair line;
        std::mutex lock;
        std::vector<std::string> given;
        auto record = [&](const std::string& text, const std::string&, unsigned) {
            std::lock_guard<std::mutex> guard(lock);
            given.push_back(text);
            return IDOK;
        };
        auto taken = [&] {
            std::lock_guard<std::mutex> guard(lock);
            return given;
        };
        CPortRegistry registry(sink);
        if (c.setBeforeOpen)
            registry.SetMessageBox(record);
        RS485ProtocolOne* proto = registry.OpenSharedPort(line.SlavePath(), 57600, 0, 8, 0, 2);
        ASSERT_TRUE(proto->Started());
        if (!c.setBeforeOpen)
            registry.SetMessageBox(record);
        proto->FailNextWait();
        ASSERT_TRUE(WaitUntil([&] { return !taken().empty(); }));
        EXPECT_EQ(taken(), std::vector<std::string>{"RS485ProtocolOne Thread Unknown Error Occurs"});
        EXPECT_TRUE(registry.ReleaseSharedPort(line.SlavePath()));  // joins both threads
    }
}

}  // namespace
