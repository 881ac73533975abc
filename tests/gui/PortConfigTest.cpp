// The Port Config dialog against a simulated drive on a pseudo-terminal: the
// link check under its progress window, disconnect, the failures, the give-up
// and the dialog's own time-out.
#include "app/Connection.h"
#include "app/PortConfigDlg.h"
#include "app/PortConfigDlgIds.h"
#include "params/ProgressDlgIds.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"
#include "PortConfigTestSupport.h"
#include "support/FakeSysfs.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTimer>

#include <functional>

using namespace portcfgtest;

namespace {

using namespace PortConfigIds;
// Runs Port Config modally on the fixture's link, with each test's steps executed inside the
// dialog's own event loop. Connect opens the selected port, starts the worker and shows the
// progress window; a repeating timer then closes that window once the link is up, the scheduler
// has given up or the time has run out. The drive's silent flag chooses between these endings and
// has to be set before the click. The link belongs to the fixture and outlives the dialogs, so a
// test can open several in turn and find the state the last one left.
constexpr int kLinkText = kLinkState;
const QString kConnecting = QStringLiteral("Is being connected, please wait...");

class PortConfigTest : public LinkFixture {
protected:
    // Runs a fresh dialog modally, as "Port Control" does; `script` runs in its
    // loop, then "Exit" closes it. Returns the dialog's result.
    int RunDialog(const std::function<void(CPortConfigDlg&)>& script, const std::string& systemRoot = "/")
    {
        // Each call builds a new dialog, so its own fields, such as the baud rate, start from
        // their defaults while the link keeps its state.
        CPortConfigDlg dlg(m_link);
        // Has to precede DoModal, because the script expects the adapter names to be filled in
        // when it starts.
        dlg.m_strSystemRoot = systemRoot;
        bool ran = false;
        // DoModal blocks until the dialog closes, so the script is queued beforehand and fires
        // once the modal loop handles events.
        QTimer::singleShot(0, &dlg, [&] {
            script(dlg);
            ran = true;
            // A failed ASSERT in the script returns from the script alone, so this click still
            // happens and the modal loop cannot hang the test.
            Click(dlg, kExit);
        });
        const int result = dlg.DoModal();
        // Stays false if the dialog closed before the queued script had its turn.
        EXPECT_TRUE(ran);
        EXPECT_FALSE(dlg.m_dlgProgress.IsWindowCreated()) << "the progress window goes with the dialog";
        return result;
    }

    static bool Enabled(CDialog& dlg, int id) { return dlg.GetDlgItem(id)->isEnabled(); }
    static QString Text(CDialog& dlg, int id) { return dlg.GetDlgItemText(id); }
    static bool ProgressShown(CPortConfigDlg& dlg)
    {
        return dlg.m_dlgProgress.IsWindowCreated() && dlg.m_dlgProgress.isVisible();
    }
    // Port and rate can be changed only while the link is down, so both fields follow Connect and
    // are the inverse of Disconnect. The text for a link that is down is "Disconnect".
    static void ExpectLinkUpControls(CDialog& dlg, bool up)
    {
        EXPECT_EQ(Enabled(dlg, kConnect), !up);
        EXPECT_EQ(Enabled(dlg, kDisconnect), up);
        EXPECT_EQ(Enabled(dlg, kPort), !up);
        EXPECT_EQ(Enabled(dlg, kBaud), !up);
        EXPECT_EQ(Text(dlg, kLinkText), up ? QStringLiteral("Connected") : QStringLiteral("Disconnect"));
    }
};

TEST_F(PortConfigTest, ConnectRunsTheLinkCheckAndDisconnectReleasesThePort)
{
    UseDrive();
    const int result = RunDialog([&](CPortConfigDlg& dlg) {
        ExpectLinkUpControls(dlg, false);
        auto* ports = qobject_cast<QComboBox*>(dlg.GetDlgItem(kPort));
        ASSERT_EQ(ports->count(), 1);
        EXPECT_EQ(ports->currentText().toStdString(), m_path);
        EXPECT_EQ(Text(dlg, kBaud), QStringLiteral("57600"));

        Click(dlg, kConnect);
        ASSERT_TRUE(ProgressShown(dlg));
        EXPECT_EQ(dlg.m_dlgProgress.GetDlgItemText(ProgressIds::kCaptionLine), kConnecting);
        // The bar is still at its start because no timer tick has been handled yet.
        EXPECT_EQ(dlg.m_dlgProgress.m_progress.GetPos(), 0);
        EXPECT_EQ(m_link.State().PollRun(), 1);
        EXPECT_TRUE(m_link.Worker().Running());
        ASSERT_NE(DrivePort(), nullptr);
        EXPECT_EQ(DrivePort()->UseCount(), 1);
        EXPECT_EQ(m_link.State().CurrentPort(), DrivePort());

        // The answer comes at once; the next tick (500 ms) shows it.
        ASSERT_TRUE(WaitUntil([&] { return Text(dlg, kLinkText) == QStringLiteral("Connected"); }, 3000));
        // The receive handling sets this flag when the answer arrives; the dialog only reads it at
        // its next tick, which is why the text is waited for first.
        EXPECT_EQ(m_link.State().LinkFlag(), 1);
        EXPECT_FALSE(dlg.m_dlgProgress.IsWindowCreated());
        EXPECT_FALSE(dlg.HasTimer(CPortConfigDlg::kConnectTimer));
        ExpectLinkUpControls(dlg, true);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_link.State().LinkFlag(), 1) << "Exit leaves the link up";

    // The next opening shows the link up and can take it down.
    RunDialog([&](CPortConfigDlg& dlg) {
        ExpectLinkUpControls(dlg, true);
        // The checks that follow do not wait, so the port, the worker and the controls must all be
        // settled when the click returns.
        Click(dlg, kDisconnect);
        ExpectLinkUpControls(dlg, false);
        EXPECT_EQ(m_link.State().LinkFlag(), 0);
        EXPECT_EQ(m_link.State().PollRun(), 0);
        EXPECT_EQ(m_link.State().BusFree(), 1);
        EXPECT_FALSE(m_link.Worker().Running()) << "the worker is joined before the release";
        EXPECT_EQ(DrivePort(), nullptr) << "the port is released";
        EXPECT_EQ(m_link.State().CurrentPort(), nullptr);
    });
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(PortConfigTest, PortListNamesEachAdapterAndOpensItsPath)
{
    fakesys::FakeSysfsTree machine;
    machine.AddTwoAdapters();
    // The fake tree supplies only the names. Opening goes to the real path, so the error expected
    // at the end needs a machine without a /dev/ttyUSB0.
    UsePorts({"/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyS0"});
    BoxRecorder boxes;
    RunDialog(
        [&](CPortConfigDlg& dlg) {
            auto* ports = qobject_cast<QComboBox*>(dlg.GetDlgItem(kPort));
            ASSERT_EQ(ports->count(), 3);
            // The entries stay the paths: the edit field shows one, Connect opens it.
            EXPECT_EQ(ports->itemText(0), QStringLiteral("/dev/ttyUSB0"));
            EXPECT_EQ(ports->itemText(1), QStringLiteral("/dev/ttyACM0"));
            EXPECT_EQ(ports->currentText(), QStringLiteral("/dev/ttyUSB0"));

            EXPECT_EQ(ports->itemData(0, Qt::ToolTipRole).toString().toStdString(),
                      "/dev/ttyUSB0\nFT232R USB UART (FTDI, serial A10KZQ5)\n"
                      "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZQ5-if00-port0");
            // This adapter has no serial number to show, so the summary gives its USB port, 1-3.4,
            // in that place.
            EXPECT_EQ(ports->itemData(1, Qt::ToolTipRole).toString().toStdString(),
                      "/dev/ttyACM0\nUSB Serial (QinHeng Electronics, USB port 1-3.4)\n"
                      "/dev/serial/by-id/usb-1a86_USB_Serial-if00");
            EXPECT_FALSE(ports->itemData(2, Qt::ToolTipRole).isValid()) << "an on-board UART has no names";
            // The list that drops down draws the names beside the path and is wide enough for them.
            const QFontMetrics metrics(ports->view()->font());
            const int line =
                metrics.horizontalAdvance(QStringLiteral("/dev/ttyUSB0  FT232R USB UART (FTDI, serial A10KZQ5)"));
            EXPECT_GE(ports->view()->sizeHintForColumn(0), line);
            // Qt fits the drop-down list to the width of the combo box, so without a minimum width
            // the names would be cut off even though the size hint is right.
            EXPECT_GE(ports->view()->minimumWidth(), line);
            EXPECT_GT(ports->view()->sizeHintForIndex(ports->model()->index(0, 0)).height(),
                      ports->view()->sizeHintForIndex(ports->model()->index(2, 0)).height())
                << "the by-id name goes on a line of its own";

            Click(dlg, kConnect);
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Can not open Port\n/dev/ttyUSB0: no such device"});
        },
        machine.Root());
}

TEST_F(PortConfigTest, ConnectThatCannotStartShowsItsMessageAndNothingElse)
{
    struct Case {
        const char* what;
        std::vector<std::string> ports;
        const char* typedPort;  // typed into the port field, or null
        const char* message;
    };
    // The message tells how far Connect got: no entry to try, an entry whose opening failed with
    // path and reason, or a typed name that was never tried and so has neither.
    const Case cases[] = {
        {"no port at all", {}, nullptr, "Not Found Port"},
        {"a device that cannot be opened",
         {"/nonexistent/ttyUSB9"},
         nullptr,
         "Can not open Port\n/nonexistent/ttyUSB9: no such device"},
        {"a typed name that is no list entry", {"/nonexistent/ttyUSB8"}, "/dev/ttyTYPED0", "Can not open Port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UsePorts(c.ports);
        BoxRecorder boxes;
        RunDialog([&](CPortConfigDlg& dlg) {
            if (c.typedPort) {
                auto* edit = qobject_cast<QComboBox*>(dlg.GetDlgItem(kPort))->lineEdit();
                // Selecting everything first makes the typed name replace the path shown instead
                // of being added to it.
                edit->selectAll();
                QTest::keyClicks(edit, c.typedPort);
            }
            Click(dlg, kConnect);
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.message});
            EXPECT_FALSE(dlg.m_dlgProgress.IsWindowCreated());
            // The failure comes before the check begins, so there is neither a window to remove
            // nor a timer to stop.
            EXPECT_FALSE(dlg.HasTimer(CPortConfigDlg::kConnectTimer));
            ExpectLinkUpControls(dlg, false);
        });
        EXPECT_EQ(m_link.State().PollRun(), 0);
        EXPECT_FALSE(m_link.Worker().Running());
        if (c.typedPort) {
            // Neither the typed name nor the entry shown before the typing is opened.
            EXPECT_EQ(m_link.Registry().Find(c.typedPort), nullptr);
            EXPECT_EQ(m_link.Registry().Find(c.ports[0]), nullptr);
        }
    }
}

TEST_F(PortConfigTest, BaudRateComesOnlyFromTheListSelection)
{
    UseDrive();
    struct Case {
        int listIndex;      // chosen from the list
        const char* typed;  // then typed over it, or null
        int rate;
    };
    // Entry 1 alone gives 19200. With 12345 typed over it the result is neither of the two but the
    // default, 57600, because typing drops the list selection.
    const Case cases[] = {{1, nullptr, 19200}, {1, "12345", 57600}, {5, nullptr, 115200}, {3, nullptr, 56000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        RunDialog([&](CPortConfigDlg& dlg) {
            EXPECT_EQ(dlg.m_nBaudRate, 57600);
            auto* baud = qobject_cast<QComboBox*>(dlg.GetDlgItem(kBaud));
            baud->setCurrentIndex(c.listIndex);
            if (c.typed) {
                baud->lineEdit()->selectAll();
                QTest::keyClicks(baud->lineEdit(), c.typed);
            }
            Click(dlg, kConnect);
            EXPECT_EQ(dlg.m_nBaudRate, c.rate);
            EXPECT_EQ(m_link.State().PollRun(), 1);
            // Releases the port before the next case. Connect on a port that is still open keeps
            // the old rate, so the next case would otherwise see this one's.
            dlg.OnDisconnect();
        });
        EXPECT_EQ(DrivePort(), nullptr);
    }
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(PortConfigTest, SilentDriveGivesUpAndAReconnectOnTheSamePortOnlyRepeatsTheCheck)
{
    UseDrive();
    m_server.Faults().silent = true;
    RunDialog([&](CPortConfigDlg& dlg) {
        Click(dlg, kConnect);
        ASSERT_TRUE(ProgressShown(dlg));
        // Kept for comparison, to show that later Connects reuse this same port object.
        RS485ProtocolOne* opened = DrivePort();
        ASSERT_NE(opened, nullptr);

        // A second Connect while the check runs: the same window, the check restarted.
        ASSERT_TRUE(WaitUntil([&] { return dlg.m_nConnectTicks >= 200; }, 2000));
        const WindowHandle window = dlg.m_dlgProgress.GetSafeHwnd();
        Click(dlg, kConnect);
        EXPECT_EQ(dlg.m_dlgProgress.GetSafeHwnd(), window);
        // The counter had reached at least 200, so 0 shows that the second Connect gives the check
        // its full time again.
        EXPECT_EQ(dlg.m_nConnectTicks, 0);
        EXPECT_TRUE(ProgressShown(dlg));
        EXPECT_EQ(DrivePort(), opened);
        EXPECT_EQ(opened->UseCount(), 1);

        // Eleven unanswered sends, the give-up, and the next tick closes the window.
        ASSERT_TRUE(WaitUntil([&] { return !dlg.m_dlgProgress.IsWindowCreated(); }, 4500));
        // Each send costs about 100 ms of waiting and 100 ms of pause, so eleven take some 2.2 s.
        // The tick at 2.5 s then closes the window with the counter near 1000, half of the limit.
        EXPECT_LT(dlg.m_nConnectTicks, 2000) << "closed by the give-up, not by the 5 s time-out";
        EXPECT_EQ(m_link.Scheduler().Cursor(), -1);
        // Only the second check gives up; the first was restarted after its first tick, long
        // before its eleventh send.
        EXPECT_EQ(m_main.LinkNotices(), 1);
        EXPECT_EQ(m_link.State().LinkFlag(), 0);
        EXPECT_EQ(Text(dlg, kLinkText), QStringLiteral("Disconnect"));
        EXPECT_TRUE(Enabled(dlg, kConnect));
        EXPECT_EQ(m_link.State().PollRun(), 1) << "a lost link keeps the port and the worker";

        // The drive wakes up; Connect on the same port with another rate chosen
        // neither reopens the port nor changes its rate.
        m_server.Faults().silent = false;
        qobject_cast<QComboBox*>(dlg.GetDlgItem(kBaud))->setCurrentIndex(0);
        Click(dlg, kConnect);
        EXPECT_TRUE(ProgressShown(dlg));
        EXPECT_EQ(DrivePort(), opened);
        EXPECT_EQ(opened->UseCount(), 1);
        // The rate chosen in the list is not taken over, since the port is already open at 57600.
        EXPECT_EQ(dlg.m_nBaudRate, 57600);
        ASSERT_TRUE(WaitUntil([&] { return Text(dlg, kLinkText) == QStringLiteral("Connected"); }, 3000));
        ExpectLinkUpControls(dlg, true);
    });
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(PortConfigTest, CheckWithNeitherAnswerNorGiveUpEndsAfterFiveSeconds)
{
    UseDrive();
    m_server.Faults().silent = true;
    RunDialog([&](CPortConfigDlg& dlg) {
        // The click has to come first, because it files the request that is then cleared from the
        // table.
        Click(dlg, kConnect);
        // The check's request vanishes from the table: the scheduler keeps
        // scanning an empty table and never gives up.
        m_link.Scheduler().ClearAll();
        ASSERT_TRUE(WaitUntil([&] { return !dlg.m_dlgProgress.IsWindowCreated(); }, 8000));
        // The counter grows by 200 with each 500 ms tick, so ten ticks, or 5 s, bring it to 2000.
        EXPECT_EQ(dlg.m_nConnectTicks, 2000);
        EXPECT_EQ(Text(dlg, kLinkText), QStringLiteral("Disconnect"));
        // The time-out has to stop the scan itself, since an empty table would keep the scheduler
        // going.
        EXPECT_EQ(m_link.Scheduler().Cursor(), -1);
        EXPECT_EQ(m_link.Scheduler().PendingCount(), 0);
        EXPECT_EQ(m_link.State().BusFree(), 1);
        EXPECT_EQ(m_link.State().LinkFlag(), 0);
        EXPECT_EQ(m_link.State().GatheredCount(), 0);
        EXPECT_FALSE(dlg.HasTimer(CPortConfigDlg::kConnectTimer));
        // The notice belongs to the scheduler's give-up; the dialog's own time-out sends none.
        EXPECT_EQ(m_main.LinkNotices(), 0);
    });
}

TEST_F(PortConfigTest, ExitDuringTheCheckRemovesTheProgressWindowAndTheCheckGoesOn)
{
    UseDrive();
    m_server.Faults().silent = true;
    // The script ends in the middle of the check, so the Exit click in RunDialog meets an open
    // progress window, and RunDialog then checks that it is gone.
    RunDialog([&](CPortConfigDlg& dlg) {
        Click(dlg, kConnect);
        ASSERT_TRUE(ProgressShown(dlg));
    });
    EXPECT_EQ(m_link.State().PollRun(), 1);
    // The scan must still be running here: the drive has to wake before the eleventh send, about
    // 2.2 s after Connect, or the check gives up.
    EXPECT_NE(m_link.Scheduler().Cursor(), -1);
    // The drive answers a repetition: the link still comes up.
    m_server.Faults().silent = false;
    EXPECT_TRUE(WaitUntil([&] { return m_link.State().LinkFlag() == 1; }, 3000));
}

}  // namespace
