#pragma once
// Shared by the Port Config and connection tests: the application, a message
// box recorder, a stand-in main window that runs the receive handling, and
// waiting inside the event loop.
#include "GuiTestSupport.h"
#include "app/Connection.h"
#include "link/DriveLink.h"
#include "link/ReceiveHandler.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/Dialog.h"
#include "platform/qt/QtMessageSink.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace portcfgtest {

// One application and one message-box recorder for every GUI test program.
inline void EnsureApplication()
{
    guitest::EnsureGuiApplication();
}
using BoxRecorder = guitest::MessageBoxRecorder;

// What the main window does for the link: receives the port's byte notices,
// runs the receive handling on them, and counts the link notices.
class StandInMainWindow : public CDialog {
public:
    explicit StandInMainWindow(CDriveLink& link) : m_link(link) {}

    // Creates the window and publishes it as main and target window.
    void Publish()
    {
        Create();
        m_link.State().SetMainWindow(GetSafeHwnd());
        m_link.State().SetTargetWindow(GetSafeHwnd());
    }

    LRESULT OnMessage(uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        if (m_link.Receive().OnMessage(message))
            return 0;
        if (message == WM_REG_VALUE && wParam == kRegLinkCheck)
            ++m_nLinkNotices;
        return 0;
    }
    int LinkNotices() const { return m_nLinkNotices; }

private:
    CDriveLink& m_link;
    int m_nLinkNotices = 0;
};

// Handles events until `ready()` holds or `timeoutMs` passed; the result of `ready()`.
inline bool WaitUntil(const std::function<bool()>& ready, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        if (timer.elapsed() > timeoutMs)
            return ready();
        QTest::qWait(10);
    }
    return true;
}

inline void Click(CDialog& dlg, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id));
    ASSERT_NE(button, nullptr) << "control " << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

// The link with a stand-in main window, and a simulated drive on a pty to put
// in the port list; every test starts without ports.
class LinkFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
    void SetUp() override { m_main.Publish(); }
    void TearDown() override
    {
        m_link.Release();
        m_main.DestroyWindow();
    }

    // The simulated drive, the only port in the list.
    void UseDrive()
    {
        m_path = m_server.OpenPty();
        m_server.Start();
        UsePorts({m_path});
    }
    void UsePorts(std::vector<std::string> ports)
    {
        m_link.SetPreferredPorts(std::move(ports));
        m_link.ListPorts();
        m_link.SelectPort(0);
    }
    RS485ProtocolOne* DrivePort() const { return m_link.Registry().Find(m_path); }

    SimDrive m_drive;
    SimDriveServer m_server{m_drive};
    std::string m_path;
    BoxRecorder m_boxes;
    CDriveLink m_link{QtMessageSink::Instance()};
    StandInMainWindow m_main{m_link};
};

}  // namespace portcfgtest
