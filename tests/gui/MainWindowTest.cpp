// The main window on a real Qt event loop: start-up without ports, with a port
// that cannot be opened, with a simulated drive that answers or stays silent;
// the link presentation, gain display, keyboard, closing and the About item.
#include "app/AboutDlg.h"
#include "app/AboutDlgIds.h"
#include "app/PortConfigDlgIds.h"
#include "app/ServoMainDlgIds.h"
#include "app/PortConfigDlg.h"
#include "app/ServoMainDlg.h"
#include "platform/qt/QtMessageSink.h"
#include "platform/qt/SpinButtonCtrl.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"

#include "GainBoxes.h"
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <memory>
#include <optional>

using namespace MainIds;
using guitest::ActWhen;
using guitest::FindVisibleWindow;
using guitest::MessageBoxRecorder;

namespace {

// Never switched by the link state: "Port Control", "Exit", the width edits
// and up-down controls, the message field and "Digital Ref.".
constexpr int kAlwaysEnabled[] = {kPortControl,  kExit,         kCn1Width,     kCn2Width,     kCn3Width, kCn4Width,
                                  kCn1WidthSpin, kCn2WidthSpin, kCn3WidthSpin, kCn4WidthSpin, kMsgLog,   kDigitalRef};

// Fixture for a window, link and simulated drive in one process. A test calls StartDrive or sets
// the port list on m_link first and OpenWindow after it, because the window opens its port while
// it initialises. Afterwards the test turns the event loop through QTest waits, so that messages
// posted to the window are handled.
class MainWindowTest : public ::testing::Test {
protected:
    // Runs before the first fixture object is built: the QTimer member and the dialogs need the
    // application object to exist.
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }

    // A Port Config dialog that a test did not ask for would hold the test in
    // its modal loop: fail and close it instead.
    void SetUp() override
    {
        // The timer also fires inside a modal dialog's nested event loop, where the test's own
        // statements are held up. That is what lets it end a dialog the test is stuck in.
        QObject::connect(&m_watchdog, &QTimer::timeout, [this] {
            // Read at each tick and not just once at the start, so a test may set the flag in its
            // body, as long as it does so before Port Config can open.
            if (m_bPortConfigExpected)
                return;
            if (CPortConfigDlg* dlg = FindVisibleWindow<CPortConfigDlg>()) {
                // ADD_FAILURE records the failure without leaving the lambda, so the dialog is
                // still closed below. The counters tell a drive that was not asked from one whose
                // answers were lost; without StartDrive there is no server and the answers count
                // as 0.
                ADD_FAILURE() << "Port Config opened unexpectedly: link lost; drive requests " << m_drive.RequestCount()
                              << ", answers " << (m_server ? m_server->AnswersSent() : 0) << ", retries "
                              << m_link->Scheduler().Retries() << ", in flight " << m_link->State().InFlightAddress()
                              << ", gathered " << m_link->State().GatheredCount();
                dlg->EndDialog(IDOK);
            }
        });
        m_watchdog.start(50);
    }

    // The window goes first because it was built on a reference to the link, then the link, and
    // last the server at the other end of its port. m_dlg is null when a test builds its own
    // dialog or fails before OpenWindow.
    void TearDown() override
    {
        if (m_dlg)
            m_dlg->DestroyWindow();
        m_dlg.reset();
        m_link.reset();
        m_server.reset();
    }

    // A simulated drive on a pseudo-terminal, put first in the port list.
    void StartDrive(bool silent)
    {
        m_server = std::make_unique<SimDriveServer>(m_drive);
        // A failed assertion in this helper returns from the helper and not from the test that
        // called it; the port list is then left as it was.
        const std::string path = m_server->OpenPty();
        ASSERT_FALSE(path.empty());
        // Set before Start, so that a silent drive leaves even the first request of the link check
        // unanswered.
        m_server->Faults().silent = silent;
        m_server->Start();
        m_link->SetPreferredPorts({path});
    }

    // Builds the window and runs its initialisation, shown modeless.
    void OpenWindow()
    {
        m_dlg = std::make_unique<CServoMainDlg>(*m_link);
        // Watched before Create, because initialisation raises its port boxes from there, and a
        // test can then check that the window was still hidden when a box came.
        m_boxes.Watch(m_dlg.get());
        ASSERT_TRUE(m_dlg->Create());
        m_dlg->show();
    }

    QString Text(int id) const { return m_dlg->GetDlgItemText(id); }
    // A missing control counts as disabled, and so does one inside a disabled parent, as isEnabled
    // reports both together. Checks that expect false therefore do not prove that the control
    // exists; the template test does that for the ids it lists.
    bool Enabled(int id) const
    {
        QWidget* w = m_dlg->GetDlgItem(id);
        return w && w->isEnabled();
    }
    // The second loop runs for both values of the argument: a change of the link state must leave
    // those controls alone. The checks are non-fatal, so one run names all the controls that are
    // wrong.
    void ExpectLinkControls(bool enabled)
    {
        for (int id : kLinkControls)
            EXPECT_EQ(Enabled(id), enabled) << "control " << id;
        for (int id : kAlwaysEnabled)
            EXPECT_TRUE(Enabled(id)) << "control " << id;
    }
    // Handles events between looks at the text, which is how values from the link's worker get
    // into the window meanwhile. Returns at once if the text is already there, and false if it has
    // not come after ms milliseconds.
    bool WaitForText(int id, const QString& text, int ms)
    {
        return QTest::qWaitFor([&] { return Text(id) == text; }, ms);
    }

    // Declared first, so it is installed before the link and window exist and removed after they
    // are gone. A box raised during their construction or teardown is thus answered with OK and
    // cannot block the run.
    MessageBoxRecorder m_boxes;
    // Must stay above m_server, which is built on a reference to it: members are destroyed in
    // reverse order of declaration.
    SimDrive m_drive;
    std::unique_ptr<SimDriveServer> m_server;
    std::unique_ptr<CDriveLink> m_link = std::make_unique<CDriveLink>(QtMessageSink::Instance());
    std::unique_ptr<CServoMainDlg> m_dlg;
    // A test that leads to Port Config, by a click or by losing the link, sets this before the
    // dialog can appear. Otherwise the watchdog closes the dialog and fails the test.
    bool m_bPortConfigExpected = false;
    QTimer m_watchdog;
};

TEST_F(MainWindowTest, TemplateHasEveryControlWithItsText)
{
    OpenWindow();
    // The ids are plain numbers here, so the table does not follow along when a constant in
    // MainIds is changed.
    const struct {
        int id;
        const char* text;
    } texts[] = {{1021, "View Send Msg."}, {1022, "View Recv Msg"},
                 {1082, "UpLoad"},         {1040, "Para UpLoad"},
                 {1035, "Para Config"},    {4, "System Config"},
                 {3, "Monitor"},           {1070, "Port Control"},
                 {1071, "Run Status"},     {1, "Exit"}};
    for (const auto& t : texts)
        EXPECT_EQ(Text(t.id), QString::fromUtf8(t.text)) << "control " << t.id;
    const int others[] = {1024, 1020, 1062, 1063, 1064, 1065, 1008, 1006, 1009, 1007, 1026, 1027, 1028, 1032, 1029,
                          1030, 1031, 1033, 1013, 1014, 1015, 1016, 1017, 1018, 1041, 1043, 1044, 1046, 1047, 1048,
                          1039, 1045, 1066, 1036, 1037, 1042, 1038, 1049, 1050, 1023, 1025, 1056, 1001, 1012};
    for (int id : others)
        EXPECT_NE(m_dlg->GetDlgItem(id), nullptr) << "control " << id;
    // Ids are looked up in this window only: the progress window it owns uses
    // 1037 and 1038 too.
    for (const auto& gain : guitest::kGainBoxes)
        EXPECT_NE(qobject_cast<QLineEdit*>(m_dlg->GetDlgItem(gain.controlId)), nullptr) << gain.controlId;
    EXPECT_FALSE(Enabled(kViewSent));
    EXPECT_TRUE(qobject_cast<QLineEdit*>(m_dlg->GetDlgItem(kMsgLog))->isReadOnly());
    for (int id : {1001, 1012})
        EXPECT_TRUE(qobject_cast<QLabel*>(m_dlg->GetDlgItem(id))->alignment() & Qt::AlignHCenter);
}

TEST_F(MainWindowTest, InitialisationFillsCombosAndSpins)
{
    OpenWindow();
    for (int id : {1062, 1063, 1064, 1065}) {
        auto* combo = qobject_cast<QComboBox*>(m_dlg->GetDlgItem(id));
        ASSERT_NE(combo, nullptr);
        // Eleven entries give the indexes 0 to 10, so the last text checked below, at index 10, is
        // also the end of the list.
        ASSERT_EQ(combo->count(), 11) << "combo " << id;
        EXPECT_EQ(combo->itemText(0), "None");
        EXPECT_EQ(combo->itemText(1), "Pos Cmd");
        EXPECT_EQ(combo->itemText(7), "Torque Current Cmd");
        EXPECT_EQ(combo->itemText(10), "Test data2");
        EXPECT_EQ(combo->currentIndex(), 0);
    }
    const QStringList monitor = {"1s", "1.5s", "2s", "3s", "5s", "10s"};
    const QStringList sample = {"100ms", "150ms", "200ms", "300ms", "400ms", "500ms"};
    for (auto [id, list] : {std::pair{1023, monitor}, std::pair{1025, sample}}) {
        auto* combo = qobject_cast<QComboBox*>(m_dlg->GetDlgItem(id));
        ASSERT_NE(combo, nullptr);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        EXPECT_EQ(items, list);
        EXPECT_EQ(combo->currentIndex(), 0);
    }
    // Each pair is an up-down control and the edit that shows its position. The first pair names
    // its type and so fixes the element type of the list; the braced ones after it are converted
    // to that type.
    for (auto [spinId, editId] : {std::pair{1029, 1026}, {1030, 1027}, {1031, 1028}, {1033, 1032}}) {
        auto* spin = qobject_cast<CSpinButtonCtrl*>(m_dlg->GetDlgItem(spinId));
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->GetRangeLower(), 1);
        EXPECT_EQ(spin->GetRangeUpper(), 5);
        EXPECT_EQ(spin->GetPos(), 1);
        EXPECT_EQ(Text(editId), "1");
        // One step more than needed to go past the end: from 1 the six steps give 2, 3, 4, 5, 5,
        // 5. A range that wrapped round or went on would show another number.
        for (int i = 0; i < 6; ++i)
            spin->Step(+1);
        EXPECT_EQ(Text(editId), "5") << "the width stops at 5";
    }
    EXPECT_EQ(m_dlg->Monitor().Points(), 11);
    EXPECT_EQ(m_link->State().MainWindow(), m_dlg->GetSafeHwnd());
    // The target window can differ from the main window: tests below set it to 0 and expect it to
    // name this window again once Port Config has returned.
    EXPECT_EQ(m_link->State().TargetWindow(), m_dlg->GetSafeHwnd());
    EXPECT_TRUE(m_dlg->windowTitle().startsWith("Ardel Servo Motor Control(Serial ver)  "));
}

// Uses a dialog of its own run with DoModal, as the fixture's OpenWindow shows the window
// modeless. What the window looked like has to be taken from inside the modal loop, by the ActWhen
// set up beforehand.
TEST_F(MainWindowTest, StartWithoutPortReportsBeforeTheWindowShows)
{
    CServoMainDlg dlg(*m_link);
    m_boxes.Watch(&dlg);
    // Left empty until the lambda has looked, so the comparison with false below fails if nobody
    // looked. The question marks in the two texts serve the same end, since empty texts are what
    // is expected.
    std::optional<bool> linkControlsEnabled;
    QString portState = "?", linkState = "?";
    ActWhen whenShown([&] { return dlg.isVisible(); },
                      [&] {
                          linkControlsEnabled = false;
                          for (int id : kLinkControls)
                              if (dlg.GetDlgItem(id)->isEnabled())
                                  linkControlsEnabled = true;
                          portState = dlg.GetDlgItemText(kPortState);
                          linkState = dlg.GetDlgItemText(kLinkState);
                          qobject_cast<QAbstractButton*>(dlg.GetDlgItem(PortConfigIds::kExit))->click();  // "Exit"
                      });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_TRUE(whenShown.Done());
    const auto boxes = m_boxes.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Not Found Port");
    EXPECT_FALSE(boxes[0].watchedVisible);
    EXPECT_EQ(linkControlsEnabled, false);
    // With no port in the list both fields stay blank. "Port not open" is the text for a port that
    // was tried and failed, as in the next test.
    EXPECT_EQ(portState, QString());
    EXPECT_EQ(linkState, QString());
    EXPECT_EQ(m_link->State().PollRun(), 0);
    EXPECT_FALSE(m_link->Worker().Running());
}

TEST_F(MainWindowTest, PortThatCannotBeOpened)
{
    m_link->SetPreferredPorts({"/dev/ardel-test-no-such-port"});
    OpenWindow();
    // The box's first line as the drive's users know it; the second says why.
    EXPECT_EQ(m_boxes.Texts(),
              std::vector<std::string>{"Can not Open Port\n/dev/ardel-test-no-such-port: no such device"});
    EXPECT_FALSE(m_boxes.Boxes()[0].watchedVisible);
    EXPECT_EQ(Text(kPortState), "Port not open");
    EXPECT_EQ(Text(kLinkState), QString());
    EXPECT_EQ(m_link->State().PollRun(), 0);
    ExpectLinkControls(false);
    // No link check runs, so nothing opens Port Config by itself.
    QTest::qWait(300);
    // A dialog that came up during the wait would have been closed and reported by the watchdog,
    // which looks every 50 ms. This catches one that is still open.
    EXPECT_EQ(FindVisibleWindow<CPortConfigDlg>(), nullptr);
}

TEST_F(MainWindowTest, AnsweringDriveConnectsAndEnablesTheLinkControls)
{
    m_bPortConfigExpected = true;
    StartDrive(false);
    OpenWindow();
    EXPECT_TRUE(m_boxes.Texts().empty());
    // Texts are compared exactly, capitals included: initialisation writes "Port open", while the
    // refresh after Port Config writes "Port Open".
    EXPECT_EQ(Text(kPortState), "Port open");
    ASSERT_TRUE(WaitForText(kLinkState, "Connected", 5000));
    EXPECT_EQ(m_link->State().LinkFlag(), 1);
    ExpectLinkControls(true);
    EXPECT_TRUE(m_boxes.Texts().empty());

    // "Port Control" with the link up: the dialog preselects 57600, and on its
    // return the window reads the port and link state again.
    int baudOffered = 0;
    // Cleared by hand so that the check at the end shows the window taking the target back when
    // Port Config returns, and not merely a value left from the start.
    m_link->State().SetTargetWindow(0);
    ActWhen whenOpen([] { return FindVisibleWindow<CPortConfigDlg>() != nullptr; },
                     [&] {
                         CPortConfigDlg* dlg = FindVisibleWindow<CPortConfigDlg>();
                         baudOffered = dlg->m_nBaudRate;
                         qobject_cast<QAbstractButton*>(dlg->GetDlgItem(PortConfigIds::kExit))->click();  // its "Exit"
                     });
    // The click returns after the modal dialog has been closed, so the ActWhen has to be set up
    // before it, and Done can be asserted right after it without a wait.
    qobject_cast<QAbstractButton*>(m_dlg->GetDlgItem(kPortControl))->click();
    ASSERT_TRUE(whenOpen.Done());
    EXPECT_EQ(baudOffered, 57600);
    EXPECT_EQ(Text(kPortState), "Port Open");
    EXPECT_EQ(Text(kLinkState), "Connected");
    EXPECT_EQ(m_link->State().TargetWindow(), m_dlg->GetSafeHwnd());
    ExpectLinkControls(true);
}

// While Port Config is open, the window's port and link fields follow each
// Disconnect and Connect at once, never "Port not open" beside "Connected".
TEST_F(MainWindowTest, StatusFieldsFollowTheLinkWhilePortConfigIsOpen)
{
    m_bPortConfigExpected = true;
    StartDrive(false);
    OpenWindow();
    ASSERT_TRUE(WaitForText(kLinkState, "Connected", 5000));
    struct Seen {
        std::string port, link;
    };
    std::vector<Seen> seen;
    auto look = [&] { seen.push_back({Text(kPortState).toStdString(), Text(kLinkState).toStdString()}); };
    ActWhen whenOpen([] { return FindVisibleWindow<CPortConfigDlg>() != nullptr; },
                     [&] {
                         CPortConfigDlg* dlg = FindVisibleWindow<CPortConfigDlg>();
                         auto click = [&](int id) { qobject_cast<QAbstractButton*>(dlg->GetDlgItem(id))->click(); };
                         click(PortConfigIds::kDisconnect);
                         look();
                         click(PortConfigIds::kConnect);
                         look();  // the port is open, the check not yet answered
                         // EXPECT and not ASSERT, since a fatal assertion would leave this lambda
                         // before the click on Exit and keep the test in the dialog's loop. This
                         // wait looks at the dialog's own field, so the look after it shows
                         // whether the main window changed along with it.
                         EXPECT_TRUE(QTest::qWaitFor(
                             [&] { return dlg->GetDlgItemText(PortConfigIds::kLinkState) == "Connected"; }, 5000));
                         look();
                         click(PortConfigIds::kDisconnect);
                         look();
                         click(PortConfigIds::kConnect);
                         EXPECT_TRUE(QTest::qWaitFor([&] { return Text(kLinkState) == "Connected"; }, 5000));
                         look();
                         click(PortConfigIds::kExit);
                     });
    qobject_cast<QAbstractButton*>(m_dlg->GetDlgItem(kPortControl))->click();
    ASSERT_TRUE(whenOpen.Done());
    // Fatal because the loop below uses this size to index the table of expected pairs, which has
    // one row for each look in the order they were taken.
    ASSERT_EQ(seen.size(), 5u);
    const Seen expected[] = {{"Port not open", "Disconnect"},
                             {"Port Open", "Disconnect"},
                             {"Port Open", "Connected"},
                             {"Port not open", "Disconnect"},
                             {"Port Open", "Connected"}};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].port, expected[i].port) << "step " << i;
        EXPECT_EQ(seen[i].link, expected[i].link) << "step " << i;
    }
    EXPECT_EQ(Text(kPortState), "Port Open");
    EXPECT_EQ(Text(kLinkState), "Connected");
    ExpectLinkControls(true);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// A Disconnect in Port Config forgets what the drive sent: the gain boxes
// that showed it are empty at once, not only once the dialog closes.
TEST_F(MainWindowTest, DisconnectInPortConfigEmptiesTheGainBoxesAtOnce)
{
    m_bPortConfigExpected = true;
    StartDrive(false);
    OpenWindow();
    ASSERT_TRUE(WaitForText(kLinkState, "Connected", 5000));
    m_drive.SetRegister(kRegPp, 345);
    m_link->Scheduler().StartAt(0);
    m_link->Scheduler().QueueRead(kRegPp);
    ASSERT_TRUE(WaitForText(MainIds::kPpEdit, "345", 5000));
    // Starts with a text that differs from the expected empty one, so the test cannot pass if the
    // lambda did not read the box.
    QString whileOpen = "not looked at";
    ActWhen whenOpen([] { return FindVisibleWindow<CPortConfigDlg>() != nullptr; },
                     [&] {
                         CPortConfigDlg* dlg = FindVisibleWindow<CPortConfigDlg>();
                         qobject_cast<QAbstractButton*>(dlg->GetDlgItem(PortConfigIds::kDisconnect))->click();
                         whileOpen = Text(MainIds::kPpEdit);
                         qobject_cast<QAbstractButton*>(dlg->GetDlgItem(PortConfigIds::kExit))->click();
                     });
    qobject_cast<QAbstractButton*>(m_dlg->GetDlgItem(kPortControl))->click();
    ASSERT_TRUE(whenOpen.Done());
    EXPECT_EQ(whileOpen, "");
    EXPECT_EQ(Text(MainIds::kPpEdit), "");
}

TEST_F(MainWindowTest, ReadGainsAppearInTheirBoxes)
{
    StartDrive(false);
    OpenWindow();
    ASSERT_TRUE(WaitForText(kLinkState, "Connected", 5000));
    // The nine boxes get -300, -223, -146, -69, 8, 85, 162, 239 and 316. All differ, so two boxes
    // exchanged would show, and the negative ones check that the 16-bit register is displayed with
    // its sign.
    int16_t value = -300;
    for (const auto& gain : guitest::kGainBoxes) {
        m_drive.SetRegister(gain.address, value);
        value += 77;
    }
    // A register without a gain box: its value must arrive in the receive handler's image and yet
    // turn up in none of the boxes checked at the end.
    constexpr int kNotAGain = 70;
    m_drive.SetRegister(kNotAGain, 1234);
    // The cursor is placed while the table is empty: a StartAt that lands while
    // the worker sends frees the bus under a request in flight.
    m_link->Scheduler().StartAt(0);
    for (const auto& gain : guitest::kGainBoxes)
        m_link->Scheduler().QueueRead(gain.address);
    m_link->Scheduler().QueueRead(kNotAGain);
    value = -300;
    for (const auto& gain : guitest::kGainBoxes) {
        EXPECT_TRUE(WaitForText(gain.controlId, QString::number(value), 5000))
            << "register " << gain.address << " shows " << Text(gain.controlId).toStdString() << " drive "
            << m_drive.Register(gain.address) << " image " << m_dlg->ReceiveHandler().RegisterImage(gain.address);
        value += 77;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_link->Scheduler().PendingCount() == 0; }, 5000));
    // An empty request table says nothing about messages still queued for the window, so the event
    // loop runs a little longer before the image is read.
    QTest::qWait(50);
    EXPECT_EQ(m_dlg->ReceiveHandler().RegisterImage(kNotAGain), 1234);
    for (int id : {1020, 1056, 1013, 1014, 1015})
        EXPECT_EQ(Text(id), QString()) << "control " << id;
}

TEST_F(MainWindowTest, SilentDriveLosesTheLinkAndOffersPortConfig)
{
    m_bPortConfigExpected = true;
    StartDrive(true);
    OpenWindow();
    EXPECT_EQ(Text(kPortState), "Port open");
    ExpectLinkControls(false);
    QElapsedTimer clock;
    // Started once the window is open, when the link check may already be under way, so the
    // measured time can come out shorter than the check itself. The lower bound of 1500 ms leaves
    // about 600 ms for that.
    clock.start();
    qint64 offeredAfterMs = -1;
    QString linkStateThen;
    bool controlsDisabledThen = false;
    ActWhen whenOffered(
        [] { return FindVisibleWindow<CPortConfigDlg>() != nullptr; },
        [&] {
            offeredAfterMs = clock.elapsed();
            // Taken while Port Config is up, because the window refreshes its fields again once
            // the dialog has closed.
            linkStateThen = Text(kLinkState);
            controlsDisabledThen = !Enabled(kParaUpload) && !Enabled(kMonitor) && !Enabled(kSampleTime);
            CPortConfigDlg* dlg = FindVisibleWindow<CPortConfigDlg>();
            EXPECT_EQ(dlg->m_nBaudRate, 57600);
            qobject_cast<QAbstractButton*>(dlg->GetDlgItem(PortConfigIds::kExit))->click();  // its "Exit"
        });
    // The lost link opens the dialog from within this wait. The wait cannot return before the
    // lambda has clicked Exit and the nested loop has ended, although Done turns true before the
    // lambda's action runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return whenOffered.Done(); }, 8000));
    // Eleven unanswered sends of the link check take about 2.1 s.
    EXPECT_GT(offeredAfterMs, 1500);
    EXPECT_LT(offeredAfterMs, 6000);
    EXPECT_EQ(linkStateThen, "Disconnect");
    EXPECT_TRUE(controlsDisabledThen);
    // Back from Port Config: the port stays open and the worker runs.
    QTest::qWait(50);
    EXPECT_EQ(Text(kPortState), "Port Open");
    EXPECT_EQ(Text(kLinkState), "Disconnect");
    ExpectLinkControls(false);
    EXPECT_EQ(m_link->State().TargetWindow(), m_dlg->GetSafeHwnd());
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(MainWindowTest, LinkLossStopsMonitoringAndRemovesTheProgressWindow)
{
    m_bPortConfigExpected = true;
    OpenWindow();
    // No drive takes part in this test: the flag and the posted link check message play the
    // worker's report. The flag is set first because the message carries 0 as its value and the
    // window has to find the new state in the flag.
    m_link->State().SetLinkFlag(1);
    QtMessageSink::Instance().Post(m_dlg->GetSafeHwnd(), WM_REG_VALUE, kRegLinkCheck, 0);
    ASSERT_TRUE(WaitForText(kLinkState, "Connected", 2000));
    m_dlg->Monitor().ToggleMonitor();
    ASSERT_TRUE(m_dlg->Monitor().Monitoring());
    EXPECT_EQ(Text(kMonitor), "Stop Monitor");
    EXPECT_TRUE(m_dlg->HasTimer(CServoMainDlg::kMonitorTimer));
    for (int id : {1040, 1035, 4, 1070, 1071, 1})
        EXPECT_FALSE(Enabled(id)) << "control " << id;
    // The upload is started while monitoring runs, so the link loss has to end both and take down
    // the progress window as well.
    ASSERT_TRUE(m_dlg->Upload().StartFull());
    ASSERT_TRUE(m_dlg->Progress().IsWindowCreated());

    m_link->State().SetLinkFlag(0);
    m_link->State().SetTargetWindow(0);
    QtMessageSink::Instance().Post(m_dlg->GetSafeHwnd(), WM_REG_VALUE, kRegLinkCheck, 0);
    // Both start with the opposite of what is expected. They are filled in while Port Config is
    // open, which shows that the clean-up comes before the modal dialog and does not wait for it
    // to close.
    bool progressGoneThen = false;
    bool monitoringThen = true;
    ActWhen whenOffered([] { return FindVisibleWindow<CPortConfigDlg>() != nullptr; },
                        [&] {
                            progressGoneThen = !m_dlg->Progress().IsWindowCreated();
                            monitoringThen = m_dlg->Monitor().Monitoring();
                            FindVisibleWindow<CPortConfigDlg>()->EndDialog(IDOK);
                        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return whenOffered.Done(); }, 3000));
    QTest::qWait(20);
    EXPECT_TRUE(progressGoneThen);
    EXPECT_FALSE(monitoringThen);
    EXPECT_FALSE(m_dlg->Upload().m_bUploading);
    EXPECT_FALSE(m_link->Scheduler().Watching());
    EXPECT_FALSE(m_dlg->HasTimer(CServoMainDlg::kMonitorTimer));
    EXPECT_EQ(Text(kMonitor), "Monitor");
    EXPECT_EQ(Text(kLinkState), "Disconnect");
    // No port was opened in this test. In the test with the silent drive the port stays open after
    // the loss and the same field reads "Port Open".
    EXPECT_EQ(Text(kPortState), "Port not open");
    EXPECT_EQ(m_link->State().TargetWindow(), m_dlg->GetSafeHwnd());
    ExpectLinkControls(false);
}

TEST_F(MainWindowTest, MonitorDoesNotStartWithoutLink)
{
    OpenWindow();
    m_dlg->Monitor().ToggleMonitor();
    EXPECT_FALSE(m_dlg->Monitor().Monitoring());
    EXPECT_FALSE(m_dlg->HasTimer(CServoMainDlg::kMonitorTimer));
    EXPECT_EQ(Text(kMonitor), "Monitor");
}

TEST_F(MainWindowTest, EscapeAndEnterNeverCloseTheWindow)
{
    OpenWindow();
    m_dlg->activateWindow();
    const int keys[] = {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter};
    for (int focusId : {1056, 1, 1070, 1022}) {
        QWidget* target = m_dlg->GetDlgItem(focusId);
        target->setFocus();
        for (int key : keys) {
            // Keys go to the focused control and then to the dialog itself, because QDialog acts
            // on Escape and Enter that its children pass up: Escape rejects the dialog and Enter
            // presses the default button.
            QTest::keyClick(target, static_cast<Qt::Key>(key));
            QTest::keyClick(m_dlg.get(), static_cast<Qt::Key>(key));
        }
        EXPECT_TRUE(m_dlg->IsWindowCreated()) << "focus on " << focusId;
        EXPECT_TRUE(m_dlg->isVisible());
    }
    EXPECT_EQ(FindVisibleWindow<CPortConfigDlg>(), nullptr) << "Enter pressed Port Control";
    // Other keys still reach the controls.
    auto* digitalRef = qobject_cast<QLineEdit*>(m_dlg->GetDlgItem(kDigitalRef));
    digitalRef->setFocus();
    // Ordinary keys must get through, so the handling of Escape and Enter may not swallow key
    // presses in general.
    QTest::keyClicks(digitalRef, "12");
    EXPECT_EQ(digitalRef->text(), "12");
}

TEST_F(MainWindowTest, CloseIsRefusedWhileMonitoring)
{
    OpenWindow();
    // Opening without a port has already raised a box. Its count is kept so that the comparisons
    // below concern just what closing adds.
    const size_t before = m_boxes.Texts().size();  // "Not Found Port"
    m_link->State().SetLinkFlag(1);
    m_dlg->Monitor().ToggleMonitor();
    ASSERT_TRUE(m_dlg->Monitor().Monitoring());
    m_dlg->close();
    QTest::qWait(10);
    auto texts = m_boxes.Texts();
    texts.erase(texts.begin(), texts.begin() + before);
    // The three escaped bytes are the UTF-8 form of the fullwidth comma U+FF0C. The text is
    // compared byte for byte with what the window passes to the message box.
    EXPECT_EQ(texts, std::vector<std::string>{"Montioring\xEF\xBC\x8C"
                                              "Please wait while the exit..."});
    EXPECT_TRUE(m_dlg->IsWindowCreated());
    EXPECT_TRUE(m_dlg->isVisible());

    m_dlg->Monitor().ToggleMonitor();
    ASSERT_FALSE(m_dlg->Monitor().Monitoring());
    // Set by hand, as no worker runs here; the link flag is still 1 from above. With both at 1,
    // the zeros at the end show that destroying the window cleared them.
    m_link->State().SetPollRun(1);
    m_dlg->close();
    // The C++ object is still held by m_dlg after its window is destroyed, which is why it can be
    // asked here.
    EXPECT_FALSE(m_dlg->IsWindowCreated());
    EXPECT_EQ(m_boxes.Texts().size(), before + 1);
    // Destroying the window stops the link words.
    EXPECT_EQ(m_link->State().LinkFlag(), 0);
    EXPECT_EQ(m_link->State().PollRun(), 0);
}

TEST_F(MainWindowTest, ViewCheckBoxesStoreTheirState)
{
    OpenWindow();
    auto* recv = qobject_cast<QAbstractButton*>(m_dlg->GetDlgItem(kViewReceived));
    recv->click();
    EXPECT_TRUE(m_dlg->ViewReceived());
    recv->click();
    EXPECT_FALSE(m_dlg->ViewReceived());
    EXPECT_FALSE(m_dlg->ViewSent());
}

TEST_F(MainWindowTest, AboutItemIsLastInTheContextMenu)
{
    OpenWindow();
    QMenu* menu = m_dlg->SystemMenu();
    ASSERT_NE(menu, nullptr);
    const auto actions = menu->actions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
    EXPECT_EQ(actions.last()->text(), QString::fromUtf8("关于 ArdelStepMotor(&A)..."));

    // A right click on the window background shows that menu (the plot has a
    // menu of its own, which ends with the same items).
    bool menuShown = false;
    ActWhen whenMenu([menu] { return menu->isVisible(); },
                     [&] {
                         menuShown = true;
                         menu->close();
                     });
    // The label stands for the background: a context menu event that a widget ignores is passed on
    // to its parent, and so gets to the window.
    QWidget* background = m_dlg->GetDlgItem(kLinkState);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), background->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(background, &click);
    ASSERT_TRUE(QTest::qWaitFor([&] { return whenMenu.Done(); }, 2000));
    EXPECT_TRUE(menuShown);

    // Choosing the item opens the About dialog modally.
    QString caption, version;
    ActWhen whenAbout([] { return FindVisibleWindow<CAboutDlg>() != nullptr; },
                      [&] {
                          CAboutDlg* about = FindVisibleWindow<CAboutDlg>();
                          caption = about->windowTitle();
                          // Keeps the last label that has a text, so the comparison below relies
                          // on the version label coming after any other labelled text in the
                          // dialog.
                          for (QLabel* l : about->findChildren<QLabel*>())
                              if (!l->text().isEmpty())
                                  version = l->text();
                          EXPECT_TRUE(about->isModal());
                          qobject_cast<QAbstractButton*>(about->GetDlgItem(AboutIds::kOk))->click();  // "OK"
                      });
    // Returns once the About dialog has been closed by the lambda above, so Done is asserted
    // without a wait.
    actions.last()->trigger();
    ASSERT_TRUE(whenAbout.Done());
    EXPECT_EQ(caption, "About ArdelStepMotor");
    EXPECT_EQ(version, "ArdelStepMotor 1.0 Ver");
    EXPECT_TRUE(m_dlg->IsWindowCreated());
}

}  // namespace
