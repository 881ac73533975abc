// Remembered settings: the store reads back what it wrote and reads a value
// it cannot use as a first start has it; the main window applies them and
// saves them; a fresh profile starts as a window without settings; the port
// that connected is tried first; and the program itself writes them only
// without --no-settings.
#include "app/AppSettings.h"
#include "app/Connection.h"
#include "app/PortConfigDlg.h"
#include "app/PortConfigDlgIds.h"
#include "app/ServoApp.h"
#include "app/ServoMainDlg.h"
#include "app/ServoMainDlgIds.h"
#include "monitor/ColorSwatch.h"
#include "monitor/CurveCtrl.h"
#include "platform/core/ColorDialog.h"
#include "platform/qt/QtMessageSink.h"
#include "platform/qt/SpinButtonCtrl.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

#include <QAbstractButton>
#include <QComboBox>
#include <QSettings>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace MainIds;
namespace fs = std::filesystem;

namespace {

// Checks that settings last from one start to the next on three levels: the store with files of
// its own, the main window connected to a simulated drive, and the real program run as a child
// process. The files lie in a temporary directory that is removed with its owner. A window is
// given its store before it is created and writes to it when it closes, so the store has to
// outlive the window. The window tests judge what was saved by loading the file through another
// store, not by asking the window.
class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/ardel-settings-XXXXXX";
        if (mkdtemp(tmpl))
            m_path = tmpl;
    }
    ~TempDir() { fs::remove_all(m_path); }
    // Only builds the path and creates nothing; without a name it is the directory itself.
    std::string Path(const std::string& name = {}) const { return name.empty() ? m_path : m_path + "/" + name; }

private:
    std::string m_path;
};

// Leaves out the geometry, which tests check on their own where it matters. EXPECT is used
// throughout, so one run lists all the fields that differ.
void ExpectSame(const AppSettings& a, const AppSettings& b)
{
    EXPECT_EQ(a.port, b.port);
    EXPECT_EQ(a.baud, b.baud);
    EXPECT_EQ(a.timeoutMs, b.timeoutMs);
    for (size_t c = 0; c < 4; ++c) {
        SCOPED_TRACE("CN" + std::to_string(c + 1));
        EXPECT_EQ(a.channels[c].signal, b.channels[c].signal);
        EXPECT_EQ(a.channels[c].colour, b.channels[c].colour);
        EXPECT_EQ(a.channels[c].width, b.channels[c].width);
    }
    EXPECT_EQ(a.windowMs, b.windowMs);
    EXPECT_EQ(a.samplePeriodMs, b.samplePeriodMs);
}

TEST(SettingsStoreTest, ReadsBackWhatItWrote)
{
    TempDir dir;
    AppSettings saved;
    // The port is a long by-id name. The rate 19200 and the time-out 450 also differ from a first
    // start's 57600 and 100, so a value that was not written would show.
    saved.port = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZQ5-if00-port0";
    saved.baud = 19200;
    saved.timeoutMs = 450;
    saved.channels = {{{1, RGB(1, 2, 3), 5}, {10, 0xFF, 2}, {0, 0xFFFFFF, 1}, {4, RGB(0x80, 0x40, 0x20), 3}}};
    saved.windowMs = 3000;
    saved.samplePeriodMs = 200;
    // Two control bytes and eight letters make 10. The geometry is binary data, and bytes that are
    // not text have to survive the text file.
    saved.geometry = QByteArray("\x01\x02geometry", 10);
    CSettingsStore(QString::fromStdString(dir.Path("a.conf"))).Save(saved);

    // A second store on the same path, so the values come by way of the file and not from the
    // object that saved them.
    const AppSettings read = CSettingsStore(QString::fromStdString(dir.Path("a.conf"))).Load();
    ExpectSame(read, saved);
    EXPECT_EQ(read.geometry, saved.geometry);
}

TEST(SettingsStoreTest, AnEmptyStoreReadsAsAFirstStart)
{
    TempDir dir;
    // No file of this name was ever made; loading has to cope with that and, as the last check
    // shows, must not create it.
    const AppSettings read = CSettingsStore(QString::fromStdString(dir.Path("none.conf"))).Load();
    ExpectSame(read, AppSettings{});
    EXPECT_EQ(read.port, "");
    EXPECT_EQ(read.baud, 57600);
    // A COLORREF holds red in its lowest byte and green in the next: 0xFFFF is red plus green, so
    // yellow, and 0xFF is red alone.
    EXPECT_EQ(read.channels[0].colour, 0xFFFFu) << "CN1 yellow";
    EXPECT_EQ(read.channels[3].colour, 0xFFu) << "CN4 red";
    EXPECT_TRUE(read.geometry.isEmpty());
    EXPECT_FALSE(fs::exists(dir.Path("none.conf"))) << "reading writes nothing";
}

TEST(SettingsStoreTest, AValueItCannotUseReadsAsAFirstStart)
{
    struct Case {
        const char* key;
        const char* value;
    };
    // Some values are not of the right kind ("fast", "Nope", "blau"), others are numbers that are
    // refused all the same. Widths 0 and 6 lie just outside 1 to 5, the smallest and largest width
    // the round trip above stores. "#12345" is one digit short of a six-digit colour.
    const Case cases[] = {
        {"link/baud", "12345"},         {"link/baud", "fast"},          {"link/timeoutMs", "0"},
        {"link/timeoutMs", "60001"},    {"monitor/CN1/signal", "Nope"}, {"monitor/CN1/colour", "#12345"},
        {"monitor/CN1/colour", "blau"}, {"monitor/CN1/width", "0"},     {"monitor/CN1/width", "6"},
        {"monitor/windowMs", "4000"},   {"monitor/sampleMs", "50"},     {"monitor/sampleMs", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // A new directory for each case, so a file holds one bad key and nothing from the case
        // before.
        TempDir dir;
        const QString file = QString::fromStdString(dir.Path("bad.conf"));
        {
            // Written with QSettings directly, since the store's Save takes typed settings and not
            // texts such as "fast". The block ends before the load because the QSettings
            // destructor is what writes the file out.
            QSettings raw(file, QSettings::IniFormat);
            raw.setValue(QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        }
        // The comparison covers all the fields: the bad value falls back and the missing keys read
        // as on a first start.
        ExpectSame(CSettingsStore(file).Load(), AppSettings{});
    }
}

// A settings file that cannot be read or written is said, in words for the
// Msg Log; a good one says nothing.
TEST(SettingsStoreTest, AFileItCannotReadOrWriteIsSaid)
{
    TempDir dir;
    const std::string good = dir.Path("good.conf");
    CSettingsStore fine(QString::fromStdString(good));
    fine.Save(AppSettings{});
    fine.Load();
    // Asked after both a save and a load, so neither of them may leave a message behind.
    EXPECT_EQ(fine.Problem(), "");

    // Lines the file's format does not allow: the defaults are used, and said.
    const std::string garbage = dir.Path("garbage.conf");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // store reads it.
    std::ofstream(garbage) << "[link\nbaud\n\x01\x02=\n[\n";
    CSettingsStore broken(QString::fromStdString(garbage));
    ExpectSame(broken.Load(), AppSettings{});
    EXPECT_EQ(broken.Problem(), "The settings file " + garbage + " could not be read; the defaults are used.");

    // A folder that is a file: nothing can be written there.
    const std::string blocked = dir.Path("not-a-folder");
    // A regular file where the path needs a folder stops the root user as well, whom permission
    // bits would not.
    std::ofstream(blocked) << "";
    CSettingsStore nowhere(QString::fromStdString(blocked + "/ardel.conf"));
    nowhere.Save(AppSettings{});
    EXPECT_EQ(nowhere.Problem(),
              "The settings cannot be written to " + blocked + "/ardel.conf; they are not kept for the next start.");
}

TEST(RememberedPortTest, IsTriedFirstWhenTheMachineListsIt)
{
    struct Case {
        const char* what;
        std::vector<std::string> preferred;
        std::string remembered;
        std::vector<std::string> expected;
    };
    // The list is handed to ListPorts, so the result does not depend on the ports of the computer
    // running the test.
    const std::vector<std::string> machine = {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1"};
    // A remembered port counts only if the machine lists it, and then it moves instead of being
    // added twice: ttyUSB1 goes to the front while ttyS0 and ttyUSB0 keep their order. With
    // ttyUSB0 preferred the order is ttyUSB0, ttyUSB1, ttyS0.
    const Case cases[] = {
        {"first start", {}, "", machine},
        {"listed", {}, "/dev/ttyUSB1", {"/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyUSB0"}},
        {"unplugged since", {}, "/dev/ttyUSB7", machine},
        {"a pseudo-terminal of an earlier run", {}, "/dev/pts/9", machine},
        {"--port comes before it", {"/dev/ttyUSB0"}, "/dev/ttyUSB1", {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new link for each case, so no preferred or remembered port is carried over. Both are
        // set before ListPorts puts the list in order.
        CDriveLink link(QtMessageSink::Instance());
        link.SetPreferredPorts(c.preferred);
        link.SetRememberedPort(c.remembered);
        link.ListPorts(machine);
        EXPECT_EQ(link.Ports(), c.expected);
    }
}

class SettingsWindowTest : public ::testing::Test {
protected:
    // TempDir first: it outlives the store and the window.
    TempDir m_dir;
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }
    // The window goes first: closing it saves the settings and ends its use of the port, and only
    // then does the drive at the other end disappear.
    void TearDown() override
    {
        CloseWindow();
        m_server.reset();
    }

    // Has to run before OpenWindow, which hands m_path to the link as the port to try.
    void StartDrive()
    {
        m_server = std::make_unique<SimDriveServer>(m_drive);
        m_path = m_server->OpenPty();
        ASSERT_FALSE(m_path.empty());
        m_server->Start();
    }
    // A window as the program opens it, on the simulated drive, with `store` (or none).
    void OpenWindow(CSettingsStore* store)
    {
        // Each window gets a new link, as a new start of the program would, so what it knows about
        // ports and rates comes from the store.
        m_link = std::make_unique<CDriveLink>(QtMessageSink::Instance());
        m_link->SetPreferredPorts({m_path});
        m_dlg = std::make_unique<CServoMainDlg>(*m_link);
        // Given before Create, so that the window can show the stored values from the start. A
        // null store means a window that keeps no settings.
        m_dlg->SetSettingsStore(store);
        m_boxes.Watch(m_dlg.get());
        ASSERT_TRUE(m_dlg->Create());
        m_dlg->show();
        // Waits for the link to be up, as the port and rate are saved at that moment and tests
        // read the file right after this.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_dlg->GetDlgItemText(kLinkState) == "Connected"; }, 5000));
    }
    // DestroyWindow is where the window saves. The dialog is freed before the link it refers to,
    // and a second call, as from TearDown, finds both pointers empty and does nothing.
    void CloseWindow()
    {
        if (m_dlg)
            m_dlg->DestroyWindow();
        m_dlg.reset();
        m_link.reset();
    }
    QComboBox* Combo(int id) const { return qobject_cast<QComboBox*>(m_dlg->GetDlgItem(id)); }
    CSpinButtonCtrl* Spin(int c) const { return qobject_cast<CSpinButtonCtrl*>(m_dlg->GetDlgItem(kWidthSpins[c])); }

    // What the window shows, as settings.
    AppSettings Shown() const
    {
        // Starts from the defaults and fills in only what the window shows. Port, time-out and
        // geometry keep their default values, which the comparisons have to allow for.
        AppSettings shown;
        for (size_t c = 0; c < 4; ++c) {
            // The stored signal number is the position in the combo box, so reordering the entries
            // would change what an old file means.
            shown.channels[c].signal = Combo(kSignalCombos[c])->currentIndex();
            shown.channels[c].colour = m_dlg->Monitor().Swatch(static_cast<int>(c))->m_crColor;
            shown.channels[c].width = m_dlg->GetDlgItemText(kWidthEdits[c]).toInt();
            EXPECT_EQ(m_dlg->Monitor().Curve()->Data().m_crColor[c], shown.channels[c].colour)
                << "the plot draws what the button shows";
            EXPECT_EQ(m_dlg->Monitor().Curve()->Data().m_nPenWidth[c], shown.channels[c].width);
        }
        shown.windowMs = m_dlg->Monitor().WindowMs();
        shown.samplePeriodMs = m_dlg->Monitor().SamplePeriodMs();
        shown.baud = m_dlg->BaudRate();
        return shown;
    }

    // A store for the next window, living until the test's end (the window writes at its close).
    CSettingsStore* Store(const QString& file)
    {
        // Assigning frees the previous store, so a window that was using it has to be closed
        // before this is called.
        m_store = std::make_unique<CSettingsStore>(file);
        return m_store.get();
    }

    guitest::MessageBoxRecorder m_boxes;
    // Members are destroyed from the last to the first: dialog, link, store, then the server ahead
    // of the drive it serves. Keep this order when adding one.
    SimDrive m_drive;
    std::unique_ptr<SimDriveServer> m_server;
    std::string m_path;
    std::unique_ptr<CSettingsStore> m_store;
    std::unique_ptr<CDriveLink> m_link;
    std::unique_ptr<CServoMainDlg> m_dlg;
};

TEST_F(SettingsWindowTest, AFreshProfileStartsAsAWindowWithoutSettings)
{
    StartDrive();
    // The window without a store gives the yardstick for the one with an empty store.
    OpenWindow(nullptr);
    const AppSettings without = Shown();
    const QSize size = m_dlg->size();
    CloseWindow();

    OpenWindow(Store(QString::fromStdString(m_dir.Path("fresh.conf"))));
    ExpectSame(Shown(), without);
    // Together with the line before, this ties the defaults in AppSettings to what the controls
    // show by themselves; changing only one of the two fails here.
    ExpectSame(Shown(), AppSettings{});
    EXPECT_EQ(m_dlg->size(), size);
    EXPECT_EQ(m_link->Registry().Find(m_path)->Baud(), 57600);
    EXPECT_EQ(m_dlg->windowTitle(), CServoApp::MainTitle());
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(SettingsWindowTest, ASettingsFileItCannotReadIsSaidInTheMsgLog)
{
    StartDrive();
    const std::string garbage = m_dir.Path("garbage.conf");
    std::ofstream(garbage) << "[link\nbaud\n[\n";
    OpenWindow(Store(QString::fromStdString(garbage)));
    // The whole log is compared, so the message has to be there once and the start-up connection
    // may add nothing to it.
    EXPECT_EQ(m_dlg->GetDlgItemText(kMsgLog).toStdString(),
              "The settings file " + garbage + " could not be read; the defaults are used.");
    ExpectSame(Shown(), AppSettings{});
}

TEST_F(SettingsWindowTest, TheWindowSavesWhatTheUserSetAndTheNextStartShowsIt)
{
    StartDrive();
    const QString file = QString::fromStdString(m_dir.Path("user.conf"));
    QSize resized;
    {
        OpenWindow(Store(file));
        // The link came up: the port and its rate are kept at once.
        EXPECT_EQ(CSettingsStore(file).Load().port, m_path);
        Combo(kCn1Signal)->setCurrentIndex(static_cast<int>(MonitorSignal::RealVel));
        Combo(kCn3Signal)->setCurrentIndex(static_cast<int>(MonitorSignal::PosCmd));
        // Stands in for the colour dialog, which would otherwise wait for a user: it picks a
        // colour and answers OK.
        SetColorDialogHandler([](COLORREF, COLORREF& chosen) {
            chosen = RGB(0x12, 0x34, 0x56);
            return IDOK;
        });
        // Channels count from 0, so this is CN2, and Spin(2) below is the width of CN3.
        m_dlg->Monitor().OnPickColor(1);
        // The handler is set for the whole process; left in place it would answer for later tests
        // as well.
        SetColorDialogHandler({});
        Spin(2)->SetPos(4);
        Combo(kMonitorTime)->setCurrentIndex(3);  // 3 s
        Combo(kSampleTime)->setCurrentIndex(2);   // 200 ms
        // Smaller than at the start: the first size fills the free area of the test screen, and a
        // remembered size larger than that is shrunk to fit.
        m_dlg->resize(m_dlg->width(), m_dlg->height() - 37);
        // Lets the resize be carried out before the size is noted for the comparison with the next
        // window.
        QTest::qWait(50);
        resized = m_dlg->size();
        // Set on the link and not through a control: at its close the window saves the time-out
        // the link has by then.
        m_link->Scheduler().SetAnswerTimeoutMs(250);
        CloseWindow();
    }
    // Built from the defaults plus the changes made above, so a setting nobody touched has to be
    // saved with its default.
    AppSettings expected;
    expected.port = m_path;
    expected.timeoutMs = 250;
    expected.channels[0].signal = static_cast<int>(MonitorSignal::RealVel);
    expected.channels[2].signal = static_cast<int>(MonitorSignal::PosCmd);
    expected.channels[1].colour = RGB(0x12, 0x34, 0x56);
    expected.channels[2].width = 4;
    expected.windowMs = 3000;
    expected.samplePeriodMs = 200;
    const AppSettings saved = CSettingsStore(file).Load();
    ExpectSame(saved, expected);
    EXPECT_FALSE(saved.geometry.isEmpty());

    // The next start: the same channels and times, the same size, and the
    // remembered rate for the start-up connection.
    {
        // Changes the rate behind the program's back. The first window ran at 57600, so 19200 in
        // the second can have come only from the file.
        QSettings raw(file, QSettings::IniFormat);
        raw.setValue(QStringLiteral("link/baud"), 19200);
    }
    OpenWindow(Store(file));
    AppSettings next = expected;
    next.baud = 19200;
    // The port goes to the port list, the time-out to the link (main does that at start).
    next.port = "";
    next.timeoutMs = 100;
    ExpectSame(Shown(), next);
    EXPECT_EQ(m_link->RememberedPort(), m_path);
    EXPECT_EQ(m_dlg->size(), resized);
    EXPECT_EQ(m_dlg->Monitor().Curve()->m_strLabel[0], "Real Vel") << "the plot follows the channel's signal";
    // 3000 ms at 200 ms makes 15 steps, and with both ends counted 16 points.
    EXPECT_EQ(m_dlg->Monitor().Curve()->Data().m_nPoints, 16) << "3 s at 200 ms";
    EXPECT_EQ(Combo(kMonitorTime)->currentIndex(), 3);
    EXPECT_EQ(Combo(kSampleTime)->currentIndex(), 2);
    // Read from the open port itself: the remembered rate was used for the connection and not just
    // shown.
    EXPECT_EQ(m_link->Registry().Find(m_path)->Baud(), 19200);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(SettingsWindowTest, APortConnectedInPortConfigIsRememberedWithItsRate)
{
    StartDrive();
    const QString file = QString::fromStdString(m_dir.Path("dialog.conf"));
    OpenWindow(Store(file));
    // The starting point: the default rate was saved with the first connection, so the 19200 found
    // later is a change.
    ASSERT_EQ(CSettingsStore(file).Load().baud, 57600);

    // Disconnect, choose 19200, Connect: the link comes up at that rate.
    bool connected = false;
    // Armed before OnPortControl, which does not return until the dialog has been closed.
    guitest::ActWhen inDialog(
        [] { return guitest::FindVisibleWindow<CPortConfigDlg>() != nullptr; },
        [&] {
            CPortConfigDlg* dlg = guitest::FindVisibleWindow<CPortConfigDlg>();
            auto click = [dlg](int id) {
                QTest::mouseClick(qobject_cast<QAbstractButton*>(dlg->GetDlgItem(id)), Qt::LeftButton);
            };
            click(PortConfigIds::kDisconnect);
            qobject_cast<QComboBox*>(dlg->GetDlgItem(PortConfigIds::kBaud))->setCurrentIndex(1);
            click(PortConfigIds::kConnect);
            // Waits inside the action, while the dialog is still open. The result is kept and
            // asserted later, because an assertion here would return without closing the dialog.
            connected =
                QTest::qWaitFor([&] { return dlg->GetDlgItemText(PortConfigIds::kLinkState) == "Connected"; }, 5000);
            click(PortConfigIds::kExit);
        });
    m_dlg->OnPortControl();
    ASSERT_TRUE(inDialog.Done());
    ASSERT_TRUE(connected);
    // The main window is still open, so the file shows that the new rate was saved when the link
    // came up and not at the close.
    const AppSettings saved = CSettingsStore(file).Load();
    EXPECT_EQ(saved.port, m_path);
    EXPECT_EQ(saved.baud, 19200);
}

// The program as a user starts it, with a settings directory of its own.
class ProgramSettingsTest : public ::testing::Test {
protected:
    // Runs ardel-servo with `args` until `done()` holds or `ms` passed, then kills it.
    template <class Done>
    void RunProgram(std::vector<std::string> args, int ms, Done done)
    {
        // Everything the child needs is built here: after fork only exec.
        std::vector<std::string> env = {"XDG_CONFIG_HOME=" + m_dir.Path("config"), "ARDEL_LOCK_DIR=" + m_dir.Path(),
                                        "ARDEL_NO_SYSTEM_PORTS=1", "QT_QPA_PLATFORM=offscreen"};
        // The child gets a new environment with just these variables taken over, so the tester's
        // own settings cannot reach it. One that is not set is left out.
        for (const char* keep : {"PATH", "HOME", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* value = std::getenv(keep))
                env.push_back(std::string(keep) + "=" + value);
        // execve wants pointers ended by a null. They point into the strings of env, so nothing
        // may be added to env from here on.
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = ARDEL_SERVO_PATH;
        std::vector<char*> argv = {program.data()};
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            execve(argv[0], argv.data(), envp.data());
            // Reached only if execve failed. The child has to leave at once, or it would go on
            // running the tests as a second copy.
            _exit(127);
        }
        // Looks every 50 ms, so 4000 ms means at most 80 looks. Time spent in done() itself is not
        // counted.
        for (int waited = 0; waited < ms && !done(); waited += 50)
            usleep(50'000);
        // Killed without a chance to close its window, so a file found afterwards was written
        // while the program ran.
        kill(child, SIGKILL);
        int status = 0;
        // Once this returns the child is gone and cannot write any more, which the check for a
        // missing file relies on.
        waitpid(child, &status, 0);
    }
    std::string File() const { return m_dir.Path("config/ardel/ardel-servo.conf"); }

    TempDir m_dir;
};

TEST_F(ProgramSettingsTest, RemembersTheDemoPortOnlyWithoutNoSettings)
{
    // The link check of the demo drive answers within a second or two.
    RunProgram({"--demo", "--no-settings"}, 4000, [] { return false; });
    // Looks for the whole configuration directory, so a file under another name would be noticed
    // too.
    EXPECT_FALSE(fs::exists(m_dir.Path("config"))) << "--no-settings writes nothing";

    RunProgram({"--demo"}, 20000, [&] { return fs::exists(File()); });
    ASSERT_TRUE(fs::exists(File()));
    const AppSettings saved = CSettingsStore(QString::fromStdString(File())).Load();
    // rfind with position 0 tests for a prefix. The number after it differs from run to run, so
    // only the folder of the pseudo-terminals can be checked.
    EXPECT_EQ(saved.port.rfind("/dev/pts/", 0), 0u) << saved.port;
    EXPECT_EQ(saved.baud, 57600);
}

}  // namespace
