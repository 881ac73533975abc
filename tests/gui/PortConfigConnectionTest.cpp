// The start-up connection, taking a link down and the release at exit.
#include "app/Connection.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"
#include "PortConfigTestSupport.h"

#include <gtest/gtest.h>

using namespace portcfgtest;

namespace {

using ConnectionTest = LinkFixture;

TEST_F(ConnectionTest, StartupWithoutPortsOrWithAPortThatCannotOpen)
{
    struct Case {
        std::vector<std::string> ports;
        StartupResult result;
        const char* message;
    };
    const Case cases[] = {{{}, StartupResult::NoPort, "Not Found Port"},
                          {{"/nonexistent/ttyS7", "/nonexistent/ttyS8"},
                           StartupResult::OpenFailed,
                           "Can not Open Port\n/nonexistent/ttyS7: no such device"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A recorder for each case, so the exact comparison below sees that case's one message and
        // nothing from the case before.
        BoxRecorder boxes;
        m_link.SetPreferredPorts(c.ports);
        EXPECT_EQ(StartupConnect(m_link, m_main.GetSafeHwnd()), c.result);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(m_link.State().PollRun(), 0);
        EXPECT_FALSE(m_link.Worker().Running());
        EXPECT_EQ(m_link.Scheduler().PendingCount(), 0) << "no link check without a port";
        if (c.ports.empty()) {
            EXPECT_EQ(m_link.State().CurrentPort(), nullptr);
        } else {
            // Entry 0 was tried; its object stays registered and is the current port.
            EXPECT_EQ(m_link.SelectedPort(), 0);
            EXPECT_NE(m_link.Registry().Find(c.ports[0]), nullptr);
            EXPECT_EQ(m_link.State().CurrentPort(), m_link.Registry().Find(c.ports[0]));
            // A failed entry 0 ends the attempt; the second path is not tried as a fallback.
            EXPECT_EQ(m_link.Registry().Find(c.ports[1]), nullptr);
        }
        // Exit releases nothing that never opened.
        m_link.Release();
        EXPECT_TRUE(m_link.Ports().empty());
        if (!c.ports.empty()) {
            // A port that failed to open stays registered after Release, whereas one that did open
            // is gone from the registry, as the next test shows.
            EXPECT_NE(m_link.Registry().Find(c.ports[0]), nullptr);
        }
    }
}

TEST_F(ConnectionTest, StartupOpensEntryZeroAndItsLinkCheckBringsTheLinkUp)
{
    UseDrive();
    ASSERT_EQ(StartupConnect(m_link, m_main.GetSafeHwnd()), StartupResult::Opened);
    RS485ProtocolOne* port = m_link.Registry().Find(m_path);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->UseCount(), 1);
    EXPECT_EQ(m_link.State().CurrentPort(), port);
    EXPECT_EQ(m_link.State().PollRun(), 1);
    EXPECT_TRUE(m_link.Worker().Running());
    // The answer reaches the main window's receive handling.
    EXPECT_TRUE(WaitUntil([&] { return m_link.State().LinkFlag() == 1; }, 3000));
    EXPECT_TRUE(m_boxes.Texts().empty());

    m_link.Release();
    EXPECT_FALSE(m_link.Worker().Running());
    EXPECT_EQ(m_link.Registry().Find(m_path), nullptr);
    EXPECT_EQ(m_link.State().CurrentPort(), nullptr);
    EXPECT_TRUE(m_link.Ports().empty());
}

TEST_F(ConnectionTest, TakingTheLinkDownJoinsAWorkerInItsRepeatPause)
{
    UseDrive();
    // Set before the connection starts the worker, otherwise the first request could be answered
    // and Retries() would stay at 0.
    m_server.Faults().silent = true;
    ASSERT_EQ(StartupConnect(m_link, m_main.GetSafeHwnd()), StartupResult::Opened);
    // The first wait times out after 100 ms; the worker then pauses 100 ms.
    ASSERT_TRUE(WaitUntil([&] { return m_link.Scheduler().Retries() >= 1; }, 2000));
    // A value other than zero, so that the 0 expected below proves TakeDown resets the count.
    m_link.State().SetGatheredCount(3);

    // Nothing waits between this call and the checks, so the worker must have ended by the time
    // TakeDown returns.
    m_link.TakeDown();
    EXPECT_FALSE(m_link.Worker().Running());
    EXPECT_EQ(m_link.State().PollRun(), 0);
    EXPECT_EQ(m_link.State().BusFree(), 1);
    EXPECT_EQ(m_link.State().GatheredCount(), 0);
    EXPECT_EQ(m_link.Scheduler().Cursor(), -1);
    EXPECT_EQ(m_link.Registry().Find(m_path), nullptr);
    EXPECT_EQ(m_link.State().CurrentPort(), nullptr);
    // The one slot is the link check that was never answered.
    EXPECT_EQ(m_link.Scheduler().PendingCount(), 1) << "pending slots survive a disconnect";

    // A second take-down finds nothing to release.
    m_link.TakeDown();
    EXPECT_EQ(m_link.Registry().Find(m_path), nullptr);
}

}  // namespace
