// The drive-parameter side of the main window through the real link (port,
// protocol thread, poll worker, receive handling) against the simulated drive
// on a pseudo-terminal: the uploads, the gain write, the three dialogs, what
// never reaches the drive, and a lost link in the middle of each operation.
#include "app/PortConfigDlg.h"
#include "app/ServoMainDlg.h"
#include "app/ServoMainDlgIds.h"
#include "params/ParamConfigDlgIds.h"
#include "params/ProgressDlg.h"
#include "params/PosLoopPageIds.h"
#include "params/RunStatusDlgIds.h"
#include "params/SystemConfigDlgIds.h"
#include "params/VelLoopPageIds.h"
#include "platform/qt/QtMessageSink.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <span>
#include <memory>

using namespace MainIds;
using guitest::ActWhen;
using guitest::FindVisibleWindow;

namespace {

// The main window, recording the address of every notice it handles.
class RecordingMainDlg : public CServoMainDlg {
public:
    using CServoMainDlg::CServoMainDlg;
    // Every message still goes on to the base class, so the window behaves as it does in the
    // program. The override only looks in passing, and only at WM_REG_VALUE, whose wParam carries
    // the register address.
    LRESULT OnMessage(uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        // The address is noted before the base class handles the notice, so the list keeps the
        // order of arrival whatever that handling sets off.
        if (message == WM_REG_VALUE)
            notices.push_back(static_cast<int>(wParam));
        return CServoMainDlg::OnMessage(message, wParam, lParam);
    }
    // Addresses in order of arrival, with repeats kept. Nothing in the window clears the list, so
    // a test empties it just before the operation it wants to count.
    std::vector<int> notices;
};

// Each test gets a fresh drive, server, link and window, so write counts start anew and nothing
// read in one test is known in the next. The helpers below run the event loop while they wait,
// because the answers come through a live link and arrive only while events are handled.
class DriveParametersTest : public ::testing::Test {
protected:
    // Runs once before the first fixture object is made: the QTimer member and every widget need
    // the Qt application to exist.
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }

    // A failed ASSERT here skips the test body, but gtest still calls TearDown. That is why
    // TearDown checks m_dlg before using it.
    void SetUp() override
    {
        // The server works on m_drive itself, so a test can change registers and read counters
        // directly while the link talks to the same drive.
        m_server = std::make_unique<SimDriveServer>(m_drive);
        const std::string path = m_server->OpenPty();
        ASSERT_FALSE(path.empty());
        m_server->Start();
        // The pseudo-terminal is named before the window is created, so that the connection made
        // from here on finds the simulated drive.
        m_link->SetPreferredPorts({path});
        m_dlg = std::make_unique<RecordingMainDlg>(*m_link);
        ASSERT_TRUE(m_dlg->Create());
        m_dlg->show();
        ASSERT_TRUE(WaitConnected());
        // A Port Config dialog is only expected where a test loses the link.
        QObject::connect(&m_portConfigWatch, &QTimer::timeout, [this] {
            // The poll also runs inside nested modal loops, so it can end a Port Config dialog
            // that was opened modally while the test itself is blocked in a call. Without it such
            // a test would hang.
            if (CPortConfigDlg* dlg = FindVisibleWindow<CPortConfigDlg>()) {
                // Counted whether or not the loss was expected. Ending the dialog in the same tick
                // keeps the next tick from counting the same offer again.
                ++m_nPortConfigOffers;
                if (!m_bLinkLossExpected)
                    ADD_FAILURE() << "Port Config opened: the link was lost ("
                                  << m_dlg->GetDlgItemText(MainIds::kMsgLog).toStdString() << ")";
                dlg->EndDialog(IDOK);
            }
        });
        // Started only after the first connection stands, so nothing that happens while connecting
        // is counted or reported.
        m_portConfigWatch.start(20);
    }

    // Takes things down in the reverse order of use. The watch goes first because its handler
    // reads m_dlg; the window goes before the link it holds by reference; and the link goes before
    // the server at the other end of the line.
    void TearDown() override
    {
        m_portConfigWatch.stop();
        if (m_dlg)
            m_dlg->DestroyWindow();
        m_dlg.reset();
        m_link.reset();
        m_server.reset();
    }

    bool WaitConnected()
    {
        // qWaitFor handles events between its checks, which is what lets the link state text
        // change at all. It returns false after 5 seconds.
        return QTest::qWaitFor([&] { return m_dlg->GetDlgItemText(kLinkState) == "Connected"; }, 5000);
    }
    // Waits until the scheduler has nothing left to send, the last burst is
    // proven and its notices have been handled.
    bool WaitIdle()
    {
        // Both conditions are needed: the queue can be empty while the last request is still on
        // the line, and the bus can be free between two queued requests.
        const bool idle = QTest::qWaitFor(
            [&] { return m_link->Scheduler().PendingCount() == 0 && m_dlg->ScreenLink().BusFree(); }, 10000);
        // The answer to the last request may still be a posted notice. These 30 ms of event
        // handling let it reach OnMessage before the caller looks at boxes or counts.
        QTest::qWait(30);
        return idle;
    }
    // click() acts at once, so for a button that opens a modal dialog this returns only when that
    // dialog has ended. The ASSERT leaves this helper alone, not the calling test; the failure is
    // recorded all the same.
    void Click(CDialog& dlg, int id)
    {
        auto* b = qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id));
        ASSERT_NE(b, nullptr) << id;
        b->click();
    }
    // Replaces the whole text without key events. QLineEdit then emits textChanged but not
    // textEdited, so a test that depends on real typing uses QTest::keyClicks instead.
    void SetBox(CDialog& dlg, int id, const QString& text)
    {
        auto* box = qobject_cast<QLineEdit*>(dlg.GetDlgItem(id));
        ASSERT_NE(box, nullptr) << id;
        box->setText(text);
    }
    // As a person does: the main window active, the focus in the box.
    void PressEnterIn(int id)
    {
        // QTest sends the key straight to the widget whichever window is active, so activation has
        // to be arranged here. A Return counts for the gains only while the main window is the
        // active one.
        m_dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_dlg.get()));
        QWidget* w = m_dlg->GetDlgItem(id);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
    }
    // Runs `action` inside the modal run of the dialog that button `id` opens,
    // then ends it (unless the action did); false when it never opened.
    template <class Dlg>
    bool InDialog(int id, Dlg& dlg, const std::function<void()>& action)
    {
        // The watcher must exist before the click, since the click blocks in the modal loop until
        // the dialog ends. The action therefore runs from inside that loop.
        ActWhen when([&] { return dlg.isVisible(); },
                     [&] {
                         action();
                         // The action, or a link lost during it, may have ended the dialog
                         // already; then there is nothing left to end.
                         if (dlg.IsWindowCreated())
                             dlg.EndDialog(IDOK);
                     });
        Click(*m_dlg, id);
        return when.Done();
    }
    // Loses the link: the drive stops answering and something is sent.
    void LoseLinkWith(const std::function<void()>& send)
    {
        // The order matters: the loss is announced before it can happen, or the watch would report
        // it as a failure, and the drive goes silent before `send`, so that the request meets no
        // answer.
        m_bLinkLossExpected = true;
        m_server->Faults().silent = true;
        send();
    }
    // Ends with the window connected again, so the next case can start from there.
    void RestoreLink()
    {
        m_server->Faults().silent = false;
        // As Port Config's link check does: the cursor stood still since the loss.
        m_dlg->ScreenLink().StartAt(kRegLinkCheck);
        // The link needs a request the drive can answer before it counts as connected again, so
        // one read is queued.
        m_dlg->ScreenLink().QueueRead(kRegLinkCheck);
        ASSERT_TRUE(WaitConnected());
        // Cleared only once the connection is proven. Until then another Port Config offer may
        // still belong to the loss the test caused.
        m_bLinkLossExpected = false;
    }

    // Collects the text of each message box. Tests that expect no complaint check that it is
    // empty; the others count its entries.
    guitest::MessageBoxRecorder m_boxes;
    // Declared before the server that works on it, so it outlives the server even if TearDown were
    // cut short.
    SimDrive m_drive;
    std::unique_ptr<SimDriveServer> m_server;
    // Made together with the fixture, but without a port until SetUp names the pseudo-terminal.
    std::unique_ptr<CDriveLink> m_link = std::make_unique<CDriveLink>(QtMessageSink::Instance());
    std::unique_ptr<RecordingMainDlg> m_dlg;
    QTimer m_portConfigWatch;
    // While this is false, a Port Config dialog fails the test, with the message log as the
    // explanation.
    bool m_bLinkLossExpected = false;
    // Only ever grows. Tests compare it with a value taken before the loss instead of expecting a
    // fixed number.
    int m_nPortConfigOffers = 0;
};

TEST_F(DriveParametersTest, FullUploadCounts165NoticesShows100AndCloses)
{
    ASSERT_TRUE(WaitIdle());
    // Set after the link went idle, so the value can reach the register image only through the
    // upload. Being negative, it also shows that the sign survives the way.
    m_drive.SetRegister(kRegAcc, -1234);
    // Notices from the time of connecting would spoil the count.
    m_dlg->notices.clear();
    QString caption;
    // Set up before the click because the progress window exists only while the upload runs; by
    // the time the wait below returns, it has been closed again.
    ActWhen whenShown([&] { return m_dlg->Progress().isVisible(); },
                      [&] { caption = m_dlg->Progress().GetDlgItemText(1046); });
    Click(*m_dlg, kParaUpload);
    EXPECT_TRUE(m_dlg->Upload().Running());
    Click(*m_dlg, kParaUpload);  // a second one while it runs starts nothing
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dlg->Upload().Running(); }, 20000));
    EXPECT_TRUE(whenShown.Done());
    EXPECT_EQ(caption, "Now upload, please wait...");
    EXPECT_EQ(m_dlg->Upload().m_nAnswerCount, kRegisterCount);
    EXPECT_EQ(m_dlg->notices.size(), static_cast<size_t>(kRegisterCount));
    // The order of the answers is the scheduler's affair, so a sorted copy is compared. With the
    // count equal to kRegisterCount and entry a equal to a, each address came exactly once, which
    // also shows that the second click added nothing.
    std::vector<int> sorted = m_dlg->notices;
    std::sort(sorted.begin(), sorted.end());
    for (int a = 0; a < kRegisterCount; ++a)
        EXPECT_EQ(sorted[static_cast<size_t>(a)], a);
    EXPECT_EQ(m_dlg->Progress().m_progress.GetPos(), 100);
    // Only the start of the text is fixed here, because the address read last depends on where the
    // scheduler's cursor stood.
    EXPECT_TRUE(m_dlg->Progress().m_stStatus.GetWindowText().startsWith("Upload Addr. 0x"));
    EXPECT_FALSE(m_dlg->Progress().IsWindowCreated());
    EXPECT_FALSE(m_link->Scheduler().Watching());
    EXPECT_EQ(m_dlg->ReceiveHandler().RegisterImage(kRegAcc), -1234);
    for (int address : kGroupSystemConfig)
        EXPECT_EQ(m_dlg->ReceiveHandler().RegisterImage(address), m_drive.Register(address)) << address;
    EXPECT_EQ(m_dlg->GetDlgItemText(kPpEdit), QString::number(m_drive.Register(kRegPp)));
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// A slow drive (80 ms an answer, some 13 s for the full upload): Cancel in the
// progress window, or Escape, stops the upload after the answer on its way;
// what was read stays, nothing is written, the link stays up and goes idle.
TEST_F(DriveParametersTest, SlowUploadStopsAtCancelOrEscapeKeepingWhatWasRead)
{
    // Gives the upload its way to take back reads that are queued but not yet sent: it names the
    // addresses and the scheduler drops them.
    m_dlg->Upload().SetReadDropper(
        [this](std::span<const int> addresses) { m_link->Scheduler().DropQueuedReads(addresses); });
    // Three ways to stop, run one after the other on the same window and link, so each also shows
    // that the one before left the link in working order.
    const struct {
        const char* name;
        int button;
        std::function<void(CProgressDlg&)> cancel;
    } ways[] = {
        {"Cancel button", kParaUpload, [](CProgressDlg& p) { QTest::mouseClick(p.CancelButton(), Qt::LeftButton); }},
        {"Escape", kParaUpload, [](CProgressDlg& p) { QTest::keyClick(&p, Qt::Key_Escape); }},
        {"Cancel of the gain upload", kGainUpload,
         [](CProgressDlg& p) { QTest::mouseClick(p.CancelButton(), Qt::LeftButton); }}};
    ASSERT_TRUE(WaitIdle());
    // Slow from here on: a drive that got quicker again would look like a
    // second device on the line.
    m_server->Faults().delayMs = 80;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(WaitIdle());
        const uint64_t writesBefore = m_drive.WriteCount();
        m_dlg->notices.clear();
        Click(*m_dlg, way.button);
        ASSERT_TRUE(m_dlg->Upload().Running());
        CProgressDlg& progress = m_dlg->Progress();
        ASSERT_NE(progress.CancelButton(), nullptr);
        EXPECT_TRUE(progress.CancelButton()->isVisible());
        // Three answers make sure there is something to keep, while most of the work is still to
        // come. For the nine gains at 80 ms each, that is about 240 ms into a run of some 720 ms.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_dlg->Upload().m_nAnswerCount >= 3; }, 10000));
        way.cancel(progress);
        // Checked without waiting: the cancel has to take effect inside the click or key press
        // itself, not with the next answer.
        EXPECT_FALSE(m_dlg->Upload().Running());
        EXPECT_FALSE(progress.IsWindowCreated());
        EXPECT_FALSE(m_link->Scheduler().Watching());
        // The window's own run status reads (once a second) are not the upload's.
        auto uploadRequests = [&] { return m_drive.RequestCount() - m_drive.StatusReadCount(); };
        // Taken right after the cancel. If five upload requests had been counted here, the idle
        // link may show six at most: the one already on the line, but none of those still queued.
        const uint64_t requestsAtCancel = uploadRequests();
        ASSERT_TRUE(WaitIdle()) << "the reads left were taken back";
        EXPECT_LE(uploadRequests(), requestsAtCancel + 1) << "at most the request on the line was answered";
        // Counted after the link went idle, so an answer that was on its way at the cancel is
        // included and must be kept like the others.
        const size_t answered = m_dlg->notices.size();
        ASSERT_GE(answered, 3u);
        // Fewer than the full group proves that the run was really cut short and had not simply
        // finished before the cancel.
        EXPECT_LT(answered, way.button == kGainUpload ? kGroupGainPanel.size() : static_cast<size_t>(kRegisterCount));
        for (int address : m_dlg->notices)
            EXPECT_TRUE(m_dlg->ReceiveHandler().RegisterKnown(address)) << address << " read and kept";
        EXPECT_EQ(m_drive.WriteCount(), writesBefore) << "nothing written";
        EXPECT_EQ(m_dlg->GetDlgItemText(kLinkState), "Connected");
        // The link serves the next request as before.
        m_dlg->ScreenLink().QueueRead(kRegRunStatus);
        EXPECT_TRUE(WaitIdle());
        EXPECT_TRUE(m_dlg->ReceiveHandler().RegisterKnown(kRegRunStatus));
    }
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(DriveParametersTest, GainUploadFromCursor70AnswersInTheSchedulersOrder)
{
    ASSERT_TRUE(WaitIdle());
    // Puts the scheduler's cursor in the middle of the gain addresses, so that some of them lie
    // behind it and the wrap-around shows.
    m_dlg->ScreenLink().StartAt(70);
    m_dlg->notices.clear();
    Click(*m_dlg, kGainUpload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dlg->Upload().Running(); }, 10000));
    // From 70 the scheduler goes upwards through 80 to 83, 96 and 97, then wraps and reaches 64,
    // 65 and 66. The last answer is thus 66, which is the 0x42 in the status text below.
    EXPECT_EQ(m_dlg->notices, (std::vector<int>{80, 81, 82, 83, 96, 97, 64, 65, 66}));
    EXPECT_EQ(m_dlg->Progress().m_stStatus.GetWindowText(), "Upload Addr. 0x42");
    EXPECT_EQ(m_dlg->Progress().m_progress.GetPos(), 100);
    EXPECT_FALSE(m_dlg->Progress().IsWindowCreated());
    for (const CGainPanel::Gain& g : CGainPanel::kGains)
        EXPECT_EQ(m_dlg->GetDlgItemText(g.boxId), QString::number(m_drive.Register(g.address))) << g.address;
}

// A drive that answers one register 600 ms late (past the time-out, so the
// request is repeated and the drive works off both sends in turn): each box
// shows its own register's value, and writing them back changes nothing on
// the drive.
TEST_F(DriveParametersTest, WithOneRegisterLateEachBoxShowsItsOwnValue)
{
    ASSERT_TRUE(WaitIdle());
    // Each register holds a value that names it: register 64 holds 1064, register 65 holds 1065.
    // An answer credited to the wrong request then shows up as a wrong number in a box.
    for (int a : kGroupGainPanel)
        m_drive.SetRegister(a, static_cast<int16_t>(1000 + a));
    // A different base keeps the two groups apart, so a value that strayed from a gain to a system
    // register would be noticed too.
    for (int a : {kRegLine, kRegGearNumerator, kRegGearDenominator, kRegInputOffset, kRegSimCoefficient})
        m_drive.SetRegister(a, static_cast<int16_t>(2000 + a));
    // The state before either dialog or panel has written anything. It is compared at the end,
    // when every write should have put back what was there.
    const std::array<int16_t, kRegisterCount> before = [&] {
        std::array<int16_t, kRegisterCount> r{};
        for (int a = 0; a < kRegisterCount; ++a)
            r[static_cast<size_t>(a)] = m_drive.Register(a);
        return r;
    }();

    // Only this one register is late; the others answer at once. That mix is what could make an
    // answer be taken for that of a neighbouring request.
    m_server->Faults().delayAddress = kRegPp;
    m_server->Faults().delayMs = 600;
    Click(*m_dlg, kGainUpload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dlg->Upload().Running(); }, 20000));
    ASSERT_TRUE(WaitIdle());
    for (const CGainPanel::Gain& g : CGainPanel::kGains)
        EXPECT_EQ(m_dlg->GetDlgItemText(g.boxId), QString::number(1000 + g.address)) << g.address;
    // The progress window was the active one: the main window takes it back.
    m_dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_dlg->isActiveWindow(); }, 5000));
    // All nine boxes were filled by the upload, so Enter in any one of them writes all nine. The
    // count waited for is a lower bound, because a write repeated after a time-out may reach the
    // drive more than once.
    PressEnterIn(kCiEdit);
    // Each write of Pp waits out its late answer and its repeats: under a loaded host this takes a while.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_drive.WriteCount() >= 9u; }, 60000));
    ASSERT_TRUE(WaitIdle());

    // The late register now moves to the system group, with the same 600 ms, so the dialog's
    // upload and download go through the same trial as the gain panel.
    m_server->Faults().delayAddress = kRegGearNumerator;
    CSystemConfigDlg& dlg = m_dlg->SystemConfig();
    const std::pair<int, int> boxes[] = {{SystemConfigIds::kLine, kRegLine},
                                         {SystemConfigIds::kGearNumerator, kRegGearNumerator},
                                         {SystemConfigIds::kGearDenominator, kRegGearDenominator},
                                         {SystemConfigIds::kInputOffset, kRegInputOffset},
                                         {SystemConfigIds::kSimCoefficient, kRegSimCoefficient}};
    ASSERT_TRUE(InDialog(kSystemConfig, dlg, [&] {
        Click(dlg, SystemConfigIds::kUpload);
        // The box is empty until the drive has sent the value, so any text means that the late
        // answer arrived. The idle wait after it covers the rest of the group.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.GetDlgItemText(SystemConfigIds::kGearNumerator) != ""; }, 20000));
        EXPECT_TRUE(WaitIdle());
        for (const auto& [box, address] : boxes)
            EXPECT_EQ(dlg.GetDlgItemText(box), QString::number(2000 + address)) << address;
        // The gain writes and their repeats are already in the counter, so the dialog's writes are
        // counted from here.
        const uint64_t writes = m_drive.WriteCount();
        Click(dlg, SystemConfigIds::kDownload);
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_drive.WriteCount() >= writes + kGroupSystemConfig.size(); }, 20000));
        EXPECT_TRUE(WaitIdle());
    }));
    m_server->Faults().delayMs = 0;
    for (const auto& group : {std::span<const int>(kGroupGainPanel), std::span<const int>(kGroupSystemConfig)})
        for (int a : group)
            EXPECT_EQ(m_drive.Register(a), before[static_cast<size_t>(a)]) << "register " << a;
    EXPECT_TRUE(m_boxes.Texts().empty()) << m_boxes.Texts()[0];
}

TEST_F(DriveParametersTest, TypingPpAndEnterWritesRegister64Only)
{
    ASSERT_TRUE(WaitIdle());
    m_dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg.get()));
    auto* pp = qobject_cast<QLineEdit*>(m_dlg->GetDlgItem(kPpEdit));
    pp->setFocus();
    // Nothing has been uploaded, so the box starts empty and the typed digits are its whole text.
    QTest::keyClicks(pp, "450");
    QTest::keyClick(pp, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_drive.Register(kRegPp) == 450; }, 5000));
    ASSERT_TRUE(WaitIdle());
    // One write means that the eight boxes nobody touched were left out. The count is taken after
    // the link went idle, when a further write would have shown.
    EXPECT_EQ(m_drive.WriteCount(), 1u);
    EXPECT_FALSE(m_dlg->Progress().IsWindowCreated());
    EXPECT_TRUE(m_dlg->GetDlgItem(kMonitor)->isEnabled());
}

TEST_F(DriveParametersTest, AfterAGainUploadEnterWritesAllNineBack)
{
    ASSERT_TRUE(WaitIdle());
    Click(*m_dlg, kGainUpload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dlg->Upload().Running(); }, 10000));
    const uint64_t before = m_drive.WriteCount();
    // The main window is active here, so only the kind of control that has the focus keeps this
    // Return from starting a write or an upload.
    PressEnterIn(kGainUpload);  // Enter on a button presses nothing and writes nothing
    QTest::qWait(100);
    EXPECT_EQ(m_drive.WriteCount(), before);
    EXPECT_FALSE(m_dlg->Upload().Running());
    PressEnterIn(kCiEdit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_drive.WriteCount() == 9u; }, 5000));
    ASSERT_TRUE(WaitIdle());
    // Checked again once the link is idle: the wait above ends at the ninth write and would not
    // see a tenth.
    EXPECT_EQ(m_drive.WriteCount(), 9u);
    for (bool edited : m_dlg->Gains().EditedFlags())
        EXPECT_FALSE(edited);
    // Compared letter for letter, so the spelling here has to stay the same as in the progress
    // window.
    EXPECT_EQ(m_dlg->Progress().m_stStatus.GetWindowText(), "Downlaod Over...");
}

// A Return meant for another window (a modal dialog, a file dialog, a
// message box, another top-level window) never starts a gain write, not
// even one that reaches a gain box while another window is active.
TEST_F(DriveParametersTest, ReturnMeantForAnotherWindowNeverWritesTheGains)
{
    ASSERT_TRUE(WaitIdle());
    // With all nine boxes edited, a single stray Return that got through would cause nine writes,
    // so the test cannot pass merely because there was nothing to send.
    for (const CGainPanel::Gain& g : CGainPanel::kGains)
        SetBox(*m_dlg, g.boxId, "123");
    auto* gainBox = m_dlg->GetDlgItem(kVpEdit);
    gainBox->setFocus();
    // Qt tells the main Return key from the keypad's Enter, so both are tried.
    auto returnInto = [](QWidget* w) {
        QTest::keyClick(w, Qt::Key_Return);
        QTest::keyClick(w, Qt::Key_Enter);
    };
    // Runs `run` (a modal loop), pressing Return inside once it is shown and active.
    auto inModal = [&](QDialog& modal, QWidget* focus, const std::function<void()>& run) {
        // Being visible is not enough: the keys are sent only once Qt reports this dialog as the
        // active modal one, which is the situation under test.
        ActWhen when([&] { return modal.isVisible() && QApplication::activeModalWidget() == &modal; },
                     [&] {
                         focus->setFocus();
                         returnInto(gainBox);  // stray: the main window is not the active one
                         returnInto(focus);
                         // The Return may have closed the dialog itself, as it does with a message
                         // box whose Ok button has the focus. Otherwise it is rejected here, so
                         // that `run` can return.
                         if (modal.isVisible())
                             modal.reject();
                     });
        run();
        EXPECT_TRUE(when.Done());
    };

    {
        QDialog modal(m_dlg.get());
        auto* edit = new QLineEdit(&modal);
        modal.setModal(true);
        inModal(modal, edit, [&] { modal.exec(); });
    }
    {
        QMessageBox box(QMessageBox::Information, "Ardel", "text", QMessageBox::Ok, m_dlg.get());
        inModal(box, box.button(QMessageBox::Ok), [&] { box.exec(); });
    }
    {
        QFileDialog files(m_dlg.get(), "Load parameters", QDir::tempPath());
        // A native file dialog would not be made of Qt widgets, so the test could neither send
        // keys into it nor close it this way.
        files.setOption(QFileDialog::DontUseNativeDialog);
        inModal(files, &files, [&] { files.exec(); });
    }
    {
        // A window without parent or modality: here no modal loop shields the main window, and
        // only the question of which window is active is left to decide.
        QWidget other;
        auto* edit = new QLineEdit(&other);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        edit->setFocus();
        returnInto(edit);
        returnInto(gainBox);
    }
    // Gives a write that was wrongly started the time to reach the drive's log.
    QTest::qWait(200);
    EXPECT_EQ(m_drive.WriteLog(), std::vector<SimDrive::LoggedWrite>{});
    EXPECT_FALSE(m_dlg->Progress().IsWindowCreated());
    // The flags still stand, so no Return was taken as a write that quietly came to nothing.
    for (size_t i = 0; i < CGainPanel::kGains.size(); ++i)
        EXPECT_TRUE(m_dlg->Gains().EditedFlags()[i]) << i;

    // The same Return in a gain box of the active main window writes them.
    PressEnterIn(kVpEdit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_drive.WriteCount() == 9u; }, 5000));
}

// Bad text, out-of-range numbers, an empty box and a combination without a
// code, through every screen: not one write reaches the drive.
TEST_F(DriveParametersTest, NothingTheUserDidNotAskForReachesTheDrive)
{
    ASSERT_TRUE(WaitIdle());
    const uint64_t writesBefore = m_drive.WriteCount();
    // The number of message boxes expected so far. Each check raises it by one before comparing,
    // so both a missing complaint and a second one for the same attempt fail.
    size_t messages = 0;

    // Pf gets the bad text while Vp holds a good 100, so the good value must not go out either.
    // The numbers lie outside the signed 16-bit range: 70000 is above 32767 and -32769 is one
    // below the minimum; "1e3" is a number only in floating-point notation.
    for (const char* text : {"abc", "70000", "", "-32769", "1e3"}) {
        SetBox(*m_dlg, kVpEdit, "100");
        SetBox(*m_dlg, kPfEdit, QString::fromUtf8(text));
        PressEnterIn(kPfEdit);
        EXPECT_EQ(m_boxes.Texts().size(), ++messages) << text;
    }

    CParamConfigDlg& param = m_dlg->ParamConfig();
    ASSERT_TRUE(InDialog(kParaConfig, param, [&] {
        // One box for each tab, in tab order, so that every page's DownLoad has to refuse.
        const int badBoxes[] = {PosLoopIds::kPosError, VelLoopIds::kAcc, 1087, 1088};
        for (int tab = 0; tab < 4; ++tab) {
            param.m_tab->setCurrentIndex(tab);
            // Even tabs get 40000, which is above 32767, and odd tabs get an empty box, so both
            // kinds of bad input are met on the pages.
            SetBox(param, badBoxes[tab], tab % 2 ? "" : "40000");
            Click(param, ParamConfigIds::kDownload);
            EXPECT_EQ(m_boxes.Texts().size(), ++messages) << tab;
        }
    }));

    CSystemConfigDlg& sys = m_dlg->SystemConfig();
    ASSERT_TRUE(InDialog(kSystemConfig, sys, [&] {
        Click(sys, SystemConfigIds::kDownload);  // empty analog boxes
        EXPECT_EQ(m_boxes.Texts().size(), ++messages);
        // These two boxes now hold good numbers, so the complaint expected next no longer rests on
        // them. Each DownLoad gives one message, however many entries are unfit.
        SetBox(sys, SystemConfigIds::kInputOffset, "0");
        SetBox(sys, SystemConfigIds::kSimCoefficient, "100");
        SetBox(sys, SystemConfigIds::kLine, "4000x");
        Click(sys, SystemConfigIds::kDownload);
        EXPECT_EQ(m_boxes.Texts().size(), ++messages);
        SetBox(sys, SystemConfigIds::kLine, "4000");
        // Qt refuses to uncheck the checked button of an exclusive group. Exclusiveness is
        // therefore lifted for a moment, which leaves no input chosen at all, a state that
        // clicking cannot produce.
        for (int id : {SystemConfigIds::kInput1, SystemConfigIds::kInput2, SystemConfigIds::kInput3}) {
            auto* radio = qobject_cast<QAbstractButton*>(sys.GetDlgItem(id));
            radio->setAutoExclusive(false);
            radio->setChecked(false);
            radio->setAutoExclusive(true);
        }
        Click(sys, SystemConfigIds::kDownload);
        EXPECT_EQ(m_boxes.Texts().size(), ++messages);
    }));

    // A write started by mistake may not be queued yet when the dialog closes; the pause comes
    // first so that the idle wait would catch it.
    QTest::qWait(300);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_drive.WriteCount(), writesBefore);
    EXPECT_FALSE(m_dlg->Progress().IsWindowCreated());
}

// Right after connecting the register image knows nothing: no DownLoad may
// send what the boxes and radios show before the drive sent it.
TEST_F(DriveParametersTest, RightAfterConnectingNoDownLoadWritesWhatTheDriveNeverSent)
{
    ASSERT_TRUE(WaitIdle());
    // The labels a refusal has to name, one list for each tab in tab order, spelled exactly as the
    // pages show them.
    const std::vector<std::vector<std::string>> pageLabels = {
        {"Pp:", "Pos Filtter:", "Pf:", "Pos Error:", "Pd:"},
        {"Acc:", "Vd:", "Aff:", "Dec:", "Vel Filtter:", "Vi:", "Vel Limit:", "Vp:", "Continuous Vel:"},
        {"Continuous Current:", "Ci:", "Limit Current:", "Cp:"},
        {"I2T Limit:", "Temp. Limit:", "Over  Voltage Limit:", "Under Voltage Limit:"}};
    // Looks only at the latest message. The line break in front of each name demands that it
    // starts a line of its own, so a short label is not found by chance inside a longer one.
    auto expectNamed = [&](const std::vector<std::string>& names) {
        ASSERT_FALSE(m_boxes.Texts().empty());
        const std::string message = m_boxes.Texts().back();
        for (const std::string& name : names)
            EXPECT_NE(message.find("\n" + name), std::string::npos) << name << " in " << message;
        EXPECT_NE(message.find("press UpLoad first"), std::string::npos) << message;
    };

    CParamConfigDlg& param = m_dlg->ParamConfig();
    ASSERT_TRUE(InDialog(kParaConfig, param, [&] {
        for (int tab = 0; tab < 4; ++tab) {
            SCOPED_TRACE(tab);
            param.m_tab->setCurrentIndex(tab);
            // Boxes stay empty until the drive has sent their values; a 0 here would look like a
            // reading.
            for (const CLoopPage::Field& f : param.Page(tab)->Fields())
                EXPECT_EQ(param.GetDlgItemText(f.boxId), "") << f.label;
            const size_t before = m_boxes.Texts().size();
            Click(param, ParamConfigIds::kDownload);
            EXPECT_EQ(m_boxes.Texts().size(), before + 1);
            expectNamed(pageLabels[static_cast<size_t>(tab)]);
        }
    }));

    CSystemConfigDlg& sys = m_dlg->SystemConfig();
    ASSERT_TRUE(InDialog(kSystemConfig, sys, [&] {
        for (int id : {SystemConfigIds::kLine, SystemConfigIds::kGearNumerator, SystemConfigIds::kGearDenominator})
            EXPECT_EQ(sys.GetDlgItemText(id), "") << id;
        // Filled by hand so that these two need no value from the drive. What the message must
        // name are the boxes and choices that only an upload could have supplied.
        SetBox(sys, SystemConfigIds::kInputOffset, "0");
        SetBox(sys, SystemConfigIds::kSimCoefficient, "100");
        const size_t before = m_boxes.Texts().size();
        Click(sys, SystemConfigIds::kDownload);
        EXPECT_EQ(m_boxes.Texts().size(), before + 1);
        expectNamed({"Line:", "Denominator:", "Molecular:", "Control Mode and Input", "Singal",
                     "Servo Control, Pos Fillter Enable, Vel Filtter Enable"});
    }));

    QTest::qWait(300);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_drive.WriteLog(), std::vector<SimDrive::LoggedWrite>{});
}

// A value written from one screen is never undone from another: every write
// carries a value typed or the value the drive already holds.
TEST_F(DriveParametersTest, WritesFromOneScreenAreNotUndoneFromAnother)
{
    ASSERT_TRUE(WaitIdle());
    Click(*m_dlg, kParaUpload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dlg->Upload().Running(); }, 20000));
    // The values typed later must differ from the ones the drive starts with, or the checks after
    // each write would pass without any write.
    ASSERT_NE(m_drive.Register(kRegVp), 800);
    ASSERT_NE(m_drive.Register(kRegAcc), 1234);
    ASSERT_NE(m_drive.Register(kRegPp), 333);

    CParamConfigDlg& dlg = m_dlg->ParamConfig();
    ASSERT_TRUE(InDialog(kParaConfig, dlg, [&] {
        dlg.m_tab->setCurrentIndex(1);
        SetBox(dlg, VelLoopIds::kVp, "800");
        Click(dlg, ParamConfigIds::kDownload);
        EXPECT_TRUE(WaitIdle());
    }));
    ASSERT_EQ(m_drive.Register(kRegVp), 800);
    EXPECT_EQ(m_dlg->GetDlgItemText(kVpEdit), "800") << "the gain panel follows the write";

    ASSERT_TRUE(InDialog(kParaConfig, dlg, [&] {
        dlg.m_tab->setCurrentIndex(1);
        EXPECT_EQ(dlg.GetDlgItemText(VelLoopIds::kVp), "800") << "the page reopened shows the written value";
        // Only Acc is new, but the page also sends Vp along. It must go out as 800, not as the
        // value from the upload at the start.
        SetBox(dlg, VelLoopIds::kAcc, "1234");
        Click(dlg, ParamConfigIds::kDownload);
        EXPECT_TRUE(WaitIdle());
    }));
    ASSERT_EQ(m_drive.Register(kRegAcc), 1234);

    SetBox(*m_dlg, kPpEdit, "333");
    PressEnterIn(kPpEdit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_drive.Register(kRegPp) == 333; }, 5000));
    ASSERT_TRUE(WaitIdle());

    // The only register and value pairs that may change anything on the drive in this test.
    const std::vector<std::pair<int, int16_t>> typed = {{kRegVp, 800}, {kRegAcc, 1234}, {kRegPp, 333}};
    const auto log = m_drive.WriteLog();
    EXPECT_FALSE(log.empty());
    // `held` is what the drive had before the write. Vp sent as 800 over a held 800 passes as
    // unchanged; the old Vp from the first upload sent over 800 would be neither typed nor held,
    // and fails.
    for (const SimDrive::LoggedWrite& w : log) {
        const bool wasTyped = std::find(typed.begin(), typed.end(), std::pair{w.address, w.value}) != typed.end();
        EXPECT_TRUE(wasTyped || w.value == w.held)
            << "register " << w.address << " written " << w.value << " over " << w.held;
    }
    EXPECT_EQ(m_drive.Register(kRegVp), 800);
    EXPECT_TRUE(m_boxes.Texts().empty()) << m_boxes.Texts()[0];
}

TEST_F(DriveParametersTest, ParamConfigReadsAndWritesEachPageOnTheDrive)
{
    ASSERT_TRUE(WaitIdle());
    // Changed after the link went idle, so the 2900 awaited in the box can only come from the
    // page's own UpLoad.
    m_drive.SetRegister(kRegVelLimit, 2900);
    CParamConfigDlg& dlg = m_dlg->ParamConfig();
    ASSERT_TRUE(InDialog(kParaConfig, dlg, [&] {
        dlg.m_tab->setCurrentIndex(1);
        Click(dlg, ParamConfigIds::kUpload);
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.GetDlgItemText(VelLoopIds::kVelLimit) == "2900"; }, 5000));
        EXPECT_TRUE(WaitIdle());
        for (int tab = 0; tab < 4; ++tab) {
            dlg.m_tab->setCurrentIndex(tab);
            // The velocity page was read just above. The others need an UpLoad first, because
            // DownLoad refuses to send a page the drive has not supplied.
            if (tab != 1) {
                Click(dlg, ParamConfigIds::kUpload);
                EXPECT_TRUE(WaitIdle());
            }
            CLoopPage* page = dlg.Page(tab);
            const CLoopPage::Field& first = page->Fields()[0];
            // A different number for each page, from -100 on tab 0 to -103 on tab 3, so a write
            // that went to another page's register would not satisfy the wait.
            SetBox(dlg, first.boxId, QString::number(-100 - tab));
            Click(dlg, ParamConfigIds::kDownload);
            EXPECT_TRUE(QTest::qWaitFor([&] { return m_drive.Register(first.address) == -100 - tab; }, 5000))
                << first.address;
        }
        EXPECT_TRUE(WaitIdle());
    }));
    // One changed box still sends its whole page, and each page went out once, so the total is the
    // sum of the four group sizes.
    EXPECT_EQ(m_drive.WriteCount(),
              kGroupPosLoop.size() + kGroupVelLoop.size() + kGroupCurrentLoop.size() + kGroupThreshold.size());
    EXPECT_EQ(m_drive.Register(kRegVelLimit), 2900) << "the whole group, as it was read";
    EXPECT_TRUE(m_boxes.Texts().empty()) << m_boxes.Texts()[0];
    EXPECT_EQ(m_link->State().TargetWindow(), m_dlg->GetSafeHwnd());
}

TEST_F(DriveParametersTest, SystemConfigReadsAndWritesThePackedWords)
{
    ASSERT_TRUE(WaitIdle());
    // Mode, signal and flags are set as the drive stores them; the dialog has to turn them into
    // radio buttons and check boxes and later pack them again.
    m_drive.SetRegister(kRegControlMode, ControlModeCode::kVelAnalog);
    m_drive.SetRegister(kRegSignalMode, 4);
    m_drive.SetRegister(kRegServoFlags, kServoFlagExternalControl | kServoFlagPosFilter);
    m_drive.SetRegister(kRegInputOffset, -12);
    CSystemConfigDlg& dlg = m_dlg->SystemConfig();
    auto checked = [&](int id) { return qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id))->isChecked(); };
    ASSERT_TRUE(InDialog(kSystemConfig, dlg, [&] {
        Click(dlg, SystemConfigIds::kUpload);
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.GetDlgItemText(SystemConfigIds::kInputOffset) == "-12"; }, 5000));
        EXPECT_TRUE(WaitIdle());
        // Signal code 4 in the analog velocity mode has to appear as the second signal button,
        // with the caption that belongs to this mode.
        EXPECT_TRUE(checked(SystemConfigIds::kVelControl));
        EXPECT_TRUE(checked(SystemConfigIds::kSignal2));
        EXPECT_EQ(dlg.GetDlgItemText(SystemConfigIds::kSignal2), "Analog+CCW");
        EXPECT_TRUE(checked(SystemConfigIds::kExternalControl));
        EXPECT_TRUE(checked(SystemConfigIds::kPosFilterEnable));
        EXPECT_EQ(dlg.GetDlgItemText(SystemConfigIds::kLine), QString::number(m_drive.Register(kRegLine)));

        // Only the control kind and the input are changed. The signal button, the flags and the
        // numbers stay as uploaded and must be packed along with the new choice.
        qobject_cast<QAbstractButton*>(dlg.GetDlgItem(SystemConfigIds::kTorqueControl))->click();
        qobject_cast<QAbstractButton*>(dlg.GetDlgItem(SystemConfigIds::kInput2))->click();
        Click(dlg, SystemConfigIds::kDownload);
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_drive.WriteCount() == kGroupSystemConfig.size(); }, 5000));
    }));
    EXPECT_EQ(m_drive.Register(kRegControlMode), ControlModeCode::kTorqueDigital);
    // The same second button stood for code 4 in the velocity mode and gives 16 in the new one:
    // the code follows from the mode and the button together, so it has to be worked out anew when
    // the mode changes.
    EXPECT_EQ(m_drive.Register(kRegSignalMode), 16);  // "PWM inversion" (signal 2) stays checked
    // The word holds two flags at once, so packing must combine both and not keep just one.
    EXPECT_EQ(m_drive.Register(kRegServoFlags), kServoFlagExternalControl | kServoFlagPosFilter);
    EXPECT_EQ(m_drive.Register(kRegInputOffset), -12);
    EXPECT_EQ(m_link->State().TargetWindow(), m_dlg->GetSafeHwnd());
    EXPECT_TRUE(m_boxes.Texts().empty()) << m_boxes.Texts()[0];
}

// Words of 6, 7, 8 the dialog's tables do not know survive an UpLoad and a
// DownLoad with nothing touched.
TEST_F(DriveParametersTest, SystemConfigLeavesCodesItDoesNotKnowAsTheDriveHasThem)
{
    ASSERT_TRUE(WaitIdle());
    // The casts keep the bit pattern: 0xBE6F does not fit a positive int16_t and becomes -16785.
    // Comparing in the same type later avoids a false difference.
    const int16_t words[] = {static_cast<int16_t>(0xBE6F), static_cast<int16_t>(0xDD5E), static_cast<int16_t>(0xFC4D)};
    m_drive.SetRegister(kRegControlMode, words[0]);
    m_drive.SetRegister(kRegSignalMode, words[1]);
    m_drive.SetRegister(kRegServoFlags, words[2]);
    CSystemConfigDlg& dlg = m_dlg->SystemConfig();
    ASSERT_TRUE(InDialog(kSystemConfig, dlg, [&] {
        Click(dlg, SystemConfigIds::kUpload);
        EXPECT_TRUE(WaitIdle());
        // An unknown code leaves the buttons unchecked. A default choice shown here would be taken
        // for the user's and written over the drive's word.
        for (int id : {SystemConfigIds::kPosControl, SystemConfigIds::kVelControl, SystemConfigIds::kTorqueControl,
                       SystemConfigIds::kSignal1})
            EXPECT_FALSE(qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id))->isChecked()) << id;
        Click(dlg, SystemConfigIds::kDownload);
        // Five is the number of registers behind the dialog's number boxes: line, the two gear
        // values, input offset and simulation coefficient. The idle wait then leaves room for any
        // further write to reach the log.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_drive.WriteCount() == 5u; }, 5000));
        EXPECT_TRUE(WaitIdle());
    }));
    EXPECT_EQ(m_drive.Register(kRegControlMode), words[0]);
    EXPECT_EQ(m_drive.Register(kRegSignalMode), words[1]);
    EXPECT_EQ(m_drive.Register(kRegServoFlags), words[2]);
    // Stronger than comparing the final registers, since it also catches a word that was changed
    // for a moment and then put back.
    for (const SimDrive::LoggedWrite& w : m_drive.WriteLog())
        EXPECT_EQ(w.value, w.held) << "register " << w.address;
    EXPECT_TRUE(m_boxes.Texts().empty()) << m_boxes.Texts()[0];
}

TEST_F(DriveParametersTest, RunStatusFollowsTheMotor)
{
    ASSERT_TRUE(WaitIdle());
    CRunStatusDlg& dlg = m_dlg->RunStatus();
    // Judges the lamp by one pixel of its picture, at (6, 6). Red has to be more than twice green:
    // pure red gives 255 > 0, while green gives 0 > 510 and a mid grey 128 > 256, both false.
    auto lampRed = [&](int id) {
        const QImage image = qobject_cast<QLabel*>(dlg.GetDlgItem(id))->pixmap().toImage();
        const QColor c = image.pixelColor(6, 6);
        return c.red() > 2 * c.green();
    };
    auto* word = dlg.findChild<QLabel*>("statusWordText");
    ASSERT_NE(word, nullptr);
    ASSERT_TRUE(InDialog(kRunStatus, dlg, [&] {
        // The dialog reads the status by its own timer, so nothing is clicked here; the test only
        // waits for the readings to come in.
        EXPECT_TRUE(QTest::qWaitFor([&] { return word->text() == "Status word 0x0001"; }, 3000))
            << word->text().toStdString();
        EXPECT_FALSE(lampRed(RunStatusIds::kRunLamp));
        EXPECT_FALSE(lampRed(RunStatusIds::kOverCurrentLamp)) << "a healthy running drive shows no fault";
        m_drive.SetFaultBits(kRunStatusOverCurrent);
        EXPECT_TRUE(QTest::qWaitFor([&] { return lampRed(RunStatusIds::kOverCurrentLamp); }, 3000));
        // The run lamp turns red when the motor is off, not when there is a fault. With the fault
        // set and the motor still enabled it must therefore stay as it was.
        EXPECT_FALSE(lampRed(RunStatusIds::kRunLamp));
        m_drive.SetMotorEnabled(false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return lampRed(RunStatusIds::kRunLamp); }, 3000));
        EXPECT_TRUE(lampRed(RunStatusIds::kOverCurrentLamp));
        EXPECT_FALSE(lampRed(RunStatusIds::kEncoderErrorLamp));
        // The enabled motor without a fault gave 0x0001. Now the run bit is gone and only the
        // over-current bit is left, which gives 0x0002.
        EXPECT_EQ(word->text(), "Status word 0x0002");
    }));
    // A timer that outlived the dialog would go on sending reads for a window that is gone.
    EXPECT_FALSE(dlg.HasTimer(CRunStatusDlg::kReadTimer));
    EXPECT_EQ(m_link->State().TargetWindow(), m_dlg->GetSafeHwnd());
}

TEST_F(DriveParametersTest, ParameterDialogsRunModallyAndGiveTheTargetBack)
{
    ASSERT_TRUE(WaitIdle());
    const struct {
        int button;
        CDialog* dlg;
        // A function and not a stored handle, because the windows it asks for are created only
        // when the dialog opens. For the parameter dialog the target is the position page; for the
        // system dialog it stays the main window.
        WindowHandle (*targetWhileOpen)(RecordingMainDlg&);
    } cases[] = {
        {kParaConfig, &m_dlg->ParamConfig(),
         [](RecordingMainDlg& d) { return d.ParamConfig().m_pagePos.GetSafeHwnd(); }},
        {kSystemConfig, &m_dlg->SystemConfig(), [](RecordingMainDlg& d) { return d.GetSafeHwnd(); }},
        {kRunStatus, &m_dlg->RunStatus(), [](RecordingMainDlg& d) { return d.RunStatus().GetSafeHwnd(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Opened twice because the same dialog object is used again: the second opening has to
        // create its window anew and take the target as the first did.
        for (int opening = 0; opening < 2; ++opening) {
            // Filled while the dialog is open and compared after it has closed, since the handles
            // and the modal state can no longer be asked for then.
            WindowHandle target = 0, expected = 0;
            bool modal = false;
            ASSERT_TRUE(InDialog(c.button, *c.dlg, [&] {
                target = m_link->State().TargetWindow();
                expected = c.targetWhileOpen(*m_dlg);
                modal = c.dlg->isModal();
            }));
            EXPECT_TRUE(modal);
            // Without this, two handles of 0 would count as equal and hide a target that was never
            // set.
            EXPECT_NE(target, 0u);
            EXPECT_EQ(target, expected);
            EXPECT_FALSE(c.dlg->IsWindowCreated());
            EXPECT_EQ(m_link->State().TargetWindow(), m_dlg->GetSafeHwnd());
        }
    }
}

// A lost link in the middle of each operation leaves no dialog, progress
// window or timer behind.
TEST_F(DriveParametersTest, LostLinkEndsEachDialogAndEachRun)
{
    ASSERT_TRUE(WaitIdle());
    struct DialogCase {
        int button;
        CDialog* dlg;
        // The run status dialog sends reads by its own timer, so the silence alone is enough to
        // lose the link there.
        int upload;  // a button of the dialog that sends something; 0: it reads by itself
    } cases[] = {{kParaConfig, &m_dlg->ParamConfig(), ParamConfigIds::kUpload},
                 {kSystemConfig, &m_dlg->SystemConfig(), SystemConfigIds::kUpload},
                 {kRunStatus, &m_dlg->RunStatus(), 0}};
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.button);
        const int offers = m_nPortConfigOffers;
        // InDialog is not used here, because it would end the dialog itself and hide whether the
        // lost link did so.
        ActWhen when([&] { return c.dlg->isVisible(); },
                     [&] {
                         LoseLinkWith([&] {
                             if (c.upload)
                                 Click(*c.dlg, c.upload);
                         });
                     });
        Click(*m_dlg, c.button);  // returns once the lost link ended the dialog
        ASSERT_TRUE(when.Done());
        EXPECT_FALSE(c.dlg->IsWindowCreated());
        EXPECT_FALSE(m_dlg->RunStatus().HasTimer(CRunStatusDlg::kReadTimer));
        // Exactly one offer for each loss: the request that failed must not lead to a second Port
        // Config dialog.
        EXPECT_EQ(m_nPortConfigOffers, offers + 1);
        EXPECT_EQ(m_link->State().TargetWindow(), m_dlg->GetSafeHwnd());
        // The next case needs a working link to lose.
        RestoreLink();
    }

    // In the middle of the full upload.
    LoseLinkWith([&] { Click(*m_dlg, kParaUpload); });
    // An upload that waited for answers which no longer come would run for ever; the lost link has
    // to end it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dlg->Upload().Running(); }, 10000));
    EXPECT_FALSE(m_dlg->Progress().IsWindowCreated());
    EXPECT_FALSE(m_link->Scheduler().Watching());
    RestoreLink();

    // A gain write on a drive that went silent: the writes are queued (the
    // bus is free between repeats), then the link is lost; nothing is left.
    const int offers = m_nPortConfigOffers;
    // Two edited gains, so that a second write is still waiting when the first one gets no answer.
    SetBox(*m_dlg, kPpEdit, "301");
    SetBox(*m_dlg, kCiEdit, "151");
    LoseLinkWith([&] { PressEnterIn(kPpEdit); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_nPortConfigOffers > offers; }, 10000));
    EXPECT_FALSE(m_dlg->Progress().IsWindowCreated());
    // A writing state left standing would make the panel look busy after the reconnect.
    EXPECT_FALSE(m_dlg->Gains().Writing());
    EXPECT_EQ(m_dlg->GetDlgItemText(kLinkState), "Disconnect");
    RestoreLink();
}

// The lost link forgot what the drive sent: the gain boxes that showed it are
// emptied, so that an Enter after reconnecting writes none of it; what the
// person typed stays, marked for writing.
TEST_F(DriveParametersTest, GainBoxesForgetTheDrivesValuesWithTheLink)
{
    ASSERT_TRUE(WaitIdle());
    Click(*m_dlg, kGainUpload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dlg->Upload().Running(); }, 10000));
    ASSERT_TRUE(WaitIdle());
    // Shows that the upload filled a box nobody typed in, so that finding it empty later means
    // something.
    EXPECT_EQ(m_dlg->GetDlgItemText(kPdEdit), QString::number(m_drive.Register(kRegPd)));
    auto* pp = qobject_cast<QLineEdit*>(m_dlg->GetDlgItem(kPpEdit));
    // Real key strokes mark the box as edited by a person, which sets it apart from the eight
    // filled by the drive.
    pp->clear();
    QTest::keyClicks(pp, "321");  // typed, as a person does

    const int offers = m_nPortConfigOffers;
    // Some request has to be under way for the silence to be noticed; a single read will do.
    LoseLinkWith([&] { m_dlg->ScreenLink().QueueRead(kRegLinkCheck); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_nPortConfigOffers > offers; }, 10000));
    RestoreLink();
    // After the reconnect Pp still shows 321 and the other eight boxes are empty, although the
    // drive's registers have not changed.
    for (const CGainPanel::Gain& g : CGainPanel::kGains)
        EXPECT_EQ(m_dlg->GetDlgItemText(g.boxId), g.address == kRegPp ? "321" : "") << g.address;

    // Enter after the upload would have written nine values. With the boxes emptied and only Pp
    // marked, the count may rise by one.
    const uint64_t writes = m_drive.WriteCount();
    PressEnterIn(kPpEdit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_drive.Register(kRegPp) == 321; }, 5000));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_drive.WriteCount(), writes + 1) << "only the typed gain is written";
}

}  // namespace
