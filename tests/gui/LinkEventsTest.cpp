// The main window on a line that misbehaves: the "Msg Log:" line tells what
// happened, a pulled adapter is released so that Connect opens it anew, and
// Port Config offers the ports there are when it opens.
#include "app/PortConfigDlg.h"
#include "app/PortConfigDlgIds.h"
#include "app/ServoMainDlg.h"
#include "app/ServoMainDlgIds.h"
#include "platform/qt/QtMessageSink.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

using guitest::ActWhen;
using guitest::FindVisibleWindow;
using guitest::MessageBoxRecorder;

namespace {

class LinkEventsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }

    void TearDown() override
    {
        if (m_dlg)
            m_dlg->DestroyWindow();
        m_dlg.reset();
        m_link.reset();
        m_server.reset();
        if (!m_linkName.empty())
            std::filesystem::remove(m_linkName);
    }

    // A simulated drive on a new pseudo-terminal, reached through a stable
    // name (a symbolic link), as a USB adapter is through /dev/serial/by-id.
    void ServeDriveAt(const std::string& name)
    {
        m_server = std::make_unique<SimDriveServer>(m_drive);
        const std::string pty = m_server->OpenPty();
        ASSERT_FALSE(pty.empty());
        std::filesystem::remove(name);
        std::filesystem::create_symlink(pty, name);
        m_server->Start();
    }

    void OpenWindow(const std::vector<std::string>& ports)
    {
        m_link->SetPreferredPorts(ports);
        m_dlg = std::make_unique<CServoMainDlg>(*m_link);
        ASSERT_TRUE(m_dlg->Create());
        m_dlg->show();
    }
    QString Text(int id) const { return m_dlg->GetDlgItemText(id); }
    bool WaitForText(int id, const QString& text, int ms)
    {
        return QTest::qWaitFor([&] { return Text(id) == text; }, ms);
    }

    MessageBoxRecorder m_boxes;
    SimDrive m_drive;
    std::unique_ptr<SimDriveServer> m_server;
    std::unique_ptr<CDriveLink> m_link = std::make_unique<CDriveLink>(QtMessageSink::Instance());
    std::unique_ptr<CServoMainDlg> m_dlg;
    std::string m_linkName;
};

TEST_F(LinkEventsTest, MessageLineTellsOfRefusalsAndShowsFramesOnRequest)
{
    m_linkName = "/tmp/ardel-test-msglog-" + std::to_string(::getpid());
    ServeDriveAt(m_linkName);
    OpenWindow({m_linkName});
    ASSERT_TRUE(WaitForText(MainIds::kLinkState, "Connected", 5000));

    m_server->Faults().exceptionNext = 1;
    m_dlg->ScreenLink().QueueRead(kRegPp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Text(MainIds::kMsgLog).isEmpty(); }, 3000));
    EXPECT_EQ(Text(MainIds::kMsgLog), "The drive refused the read of register 64: illegal data address (exception 2)");

    // With "View Recv Msg" checked each frame taken is shown with its register.
    qobject_cast<QAbstractButton*>(m_dlg->GetDlgItem(MainIds::kViewReceived))->click();
    m_drive.SetRegister(kRegPd, 100);
    m_dlg->ScreenLink().QueueRead(kRegPd);
    EXPECT_TRUE(WaitForText(MainIds::kMsgLog, "Recv [65]: 01 03 02 00 64 B9 AF", 3000))
        << Text(MainIds::kMsgLog).toStdString();
    EXPECT_EQ(m_link->State().LinkFlag(), 1) << "a refusal does not lose the link";
}

// The adapter is pulled out: the link is lost at once, the dead device is
// released, and once it is back under the same name Connect opens it anew.
TEST_F(LinkEventsTest, UnpluggedAdapterIsReleasedAndConnectOpensItAnew)
{
    m_linkName = "/tmp/ardel-test-unplug-" + std::to_string(::getpid());
    ServeDriveAt(m_linkName);
    OpenWindow({m_linkName});
    ASSERT_TRUE(WaitForText(MainIds::kLinkState, "Connected", 5000));

    bool releasedWhenOffered = false;
    bool connected = false;
    QString messageLine;
    ActWhen whenOffered([] { return FindVisibleWindow<CPortConfigDlg>() != nullptr; },
                        [&] {
                            CPortConfigDlg* dlg = FindVisibleWindow<CPortConfigDlg>();
                            releasedWhenOffered =
                                m_link->State().PollRun() == 0 && m_link->Registry().Find(m_linkName) == nullptr;
                            messageLine = Text(MainIds::kMsgLog);
                            // Plugged back in: the same name, a new device behind it.
                            ServeDriveAt(m_linkName);
                            qobject_cast<QAbstractButton*>(dlg->GetDlgItem(PortConfigIds::kConnect))->click();
                            connected = QTest::qWaitFor([&] { return m_link->State().LinkFlag() == 1; }, 5000);
                            QTest::qWait(600);  // the dialog's check closes its progress window
                            qobject_cast<QAbstractButton*>(dlg->GetDlgItem(PortConfigIds::kExit))->click();
                        });
    m_server->HangUp();
    m_dlg->ScreenLink().QueueRead(kRegPp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return whenOffered.Done(); }, 5000));
    EXPECT_TRUE(releasedWhenOffered);
    EXPECT_EQ(messageLine, "The port went away (adapter unplugged?)");
    EXPECT_TRUE(connected);
    EXPECT_TRUE(WaitForText(MainIds::kLinkState, "Connected", 2000));
    EXPECT_EQ(Text(MainIds::kPortState), "Port Open");
}

// The drive on the first port never answers; Port Config comes, the user
// picks the second port and connects: the first is released, the second opened.
TEST_F(LinkEventsTest, ConnectOnAnotherPortWhileTheFirstIsOpen)
{
    m_linkName = "/tmp/ardel-test-second-" + std::to_string(::getpid());
    SimDrive silentDrive;
    SimDriveServer silent(silentDrive);
    const std::string first = silent.OpenPty();
    ASSERT_FALSE(first.empty());
    silent.Faults().silent = true;
    silent.Start();
    ServeDriveAt(m_linkName);

    bool firstWasOpen = false;
    bool connected = false;
    ActWhen whenOffered([] { return FindVisibleWindow<CPortConfigDlg>() != nullptr; },
                        [&] {
                            CPortConfigDlg* dlg = FindVisibleWindow<CPortConfigDlg>();
                            firstWasOpen = m_link->State().PollRun() == 1 && m_link->Registry().Find(first) != nullptr;
                            qobject_cast<QComboBox*>(dlg->GetDlgItem(PortConfigIds::kPort))->setCurrentIndex(1);
                            qobject_cast<QAbstractButton*>(dlg->GetDlgItem(PortConfigIds::kConnect))->click();
                            connected = QTest::qWaitFor([&] { return m_link->State().LinkFlag() == 1; }, 5000);
                            QTest::qWait(600);
                            qobject_cast<QAbstractButton*>(dlg->GetDlgItem(PortConfigIds::kExit))->click();
                        });
    OpenWindow({first, m_linkName});
    ASSERT_TRUE(QTest::qWaitFor([&] { return whenOffered.Done(); }, 8000));
    EXPECT_TRUE(firstWasOpen) << "a lost link keeps its port open";
    EXPECT_TRUE(connected);
    EXPECT_EQ(m_link->Registry().Find(first), nullptr) << "the first port was released";
    EXPECT_NE(m_link->Registry().Find(m_linkName), nullptr);
    EXPECT_EQ(m_link->SelectedPort(), 1);
    EXPECT_TRUE(WaitForText(MainIds::kLinkState, "Connected", 2000));
}

// A link check started from an open Port Config that the drive does not
// answer: the lost link offers a second Port Config over the first; both
// close in turn and leave no window behind.
TEST_F(LinkEventsTest, LostLinkWhilePortConfigIsOpenOffersASecondOne)
{
    SimDrive silentDrive;
    SimDriveServer silent(silentDrive);
    const std::string port = silent.OpenPty();
    ASSERT_FALSE(port.empty());
    silent.Faults().silent = true;
    silent.Start();

    int offered = 0;
    bool secondOverFirst = false;
    std::function<void()> onOffer;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        int visible = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CPortConfigDlg*>(w) && w->isVisible())
                ++visible;
        if (visible > offered) {
            offered = visible;
            if (offered == 1) {
                // The first: check the link again on the same port.
                qobject_cast<QAbstractButton*>(FindVisibleWindow<CPortConfigDlg>()->GetDlgItem(PortConfigIds::kConnect))
                    ->click();
            } else {
                secondOverFirst = true;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* dlg = qobject_cast<CPortConfigDlg*>(w); dlg && dlg->isVisible())
                        dlg->EndDialog(IDOK);
            }
        }
    });
    watch.start(20);
    OpenWindow({port});
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondOverFirst; }, 12000));
    ASSERT_TRUE(QTest::qWaitFor([] { return FindVisibleWindow<CPortConfigDlg>() == nullptr; }, 3000));
    watch.stop();
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(Text(MainIds::kLinkState), "Disconnect");
}

TEST_F(LinkEventsTest, PortConfigOffersThePortsFoundWhenItOpens)
{
    OpenWindow({"/nonexistent/ttyARDEL1"});
    std::vector<std::string> names = m_link->PreferredPorts();
    names.push_back("/nonexistent/ttyARDEL2");  // plugged in after the start
    m_link->SetPreferredPorts(std::move(names));
    QStringList offered;
    ActWhen whenOpen([] { return FindVisibleWindow<CPortConfigDlg>() != nullptr; },
                     [&] {
                         CPortConfigDlg* dlg = FindVisibleWindow<CPortConfigDlg>();
                         auto* combo = qobject_cast<QComboBox*>(dlg->GetDlgItem(PortConfigIds::kPort));
                         for (int i = 0; i < combo->count(); ++i)
                             offered << combo->itemText(i);
                         dlg->EndDialog(IDOK);
                     });
    qobject_cast<QAbstractButton*>(m_dlg->GetDlgItem(MainIds::kPortControl))->click();
    ASSERT_TRUE(whenOpen.Done());
    EXPECT_EQ(offered, (QStringList{"/nonexistent/ttyARDEL1", "/nonexistent/ttyARDEL2"}));
}

}  // namespace
