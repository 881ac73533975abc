// The application bracket: the build-date caption, the single-instance guard
// (also across processes), and a refused second start.
#include "app/BuildDate.h"
#include "app/RaiseRequests.h"
#include "app/ServoApp.h"
#include "app/ServoMainDlgIds.h"
#include "app/ServoMainDlg.h"
#include "app/SingleInstanceGuard.h"
#include "platform/qt/QtMessageSink.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"
#include "support/CaseNames.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <QRegularExpression>

#include <csignal>
#include <memory>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using guitest::ActWhen;
using guitest::MessageBoxRecorder;

namespace {

// Checks how the program starts and ends: the title built from the compiler's date, the lock that
// admits one copy, the socket through which a refused copy asks the running one to show itself,
// and InitInstance and ExitInstance, which join these. The lock and socket tests share a fixture
// that points ARDEL_LOCK_DIR at a temporary directory, so a copy running on the same machine does
// not disturb them. The main window runs modally inside InitInstance. A test therefore arms its
// ActWhen action before that call and looks at the results after it.
struct BuildDateCase {
    const char* date;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so it has to
// stay in the same namespace as the struct.
void PrintTo(const BuildDateCase& c, std::ostream* os)
{
    *os << '"' << c.date << "\" gives " << c.expected;
}

class BuildDateTest : public ::testing::TestWithParam<BuildDateCase> {};

// The date is rebuilt as year-month-day while the time goes through unchanged, so one fixed time
// serves all the cases.
TEST_P(BuildDateTest, FormatsYearMonthDay)
{
    std::string date, time;
    GetBuildDate(date, time, GetParam().date, "08:15:02");
    EXPECT_EQ(date, GetParam().expected);
    EXPECT_EQ(time, "08:15:02");
}

// A day padded with a blank, as in "Apr  3 2016", comes out as 03. The month is looked up with
// regard to case: "Xyz" and "apr" both give month 00, while day and year still come through.
// GoogleTest wants unique names without blanks, hence the conversion of the date.
INSTANTIATE_TEST_SUITE_P(
    Dates, BuildDateTest,
    ::testing::Values(BuildDateCase{"Apr 30 2016", "2016-04-30"}, BuildDateCase{"Apr  3 2016", "2016-04-03"},
                      BuildDateCase{"Jan  1 2000", "2000-01-01"}, BuildDateCase{"Dec 31 1999", "1999-12-31"},
                      BuildDateCase{"Xyz 01 2016", "2016-00-01"}, BuildDateCase{"apr 30 2016", "2016-00-30"}),
    [](const ::testing::TestParamInfo<BuildDateCase>& info) { return casenames::Identifier(info.param.date); });

// SOURCE_DATE_EPOCH (UTC) in the compiler's __DATE__ and __TIME__ forms, which
// the title's date is read from.
struct EpochCase {
    // Seconds since 1970 in 64 bits: the case for the year 2100, 4102444800, is beyond a signed
    // 32-bit number.
    std::int64_t epoch;
    const char* date;
    const char* time;
    const char* shown;
};

void PrintTo(const EpochCase& c, std::ostream* os)
{
    *os << c.epoch << " is " << c.date << " " << c.time;
}

class EpochDateTest : public ::testing::TestWithParam<EpochCase> {};

// Goes both steps of the way to the title: the epoch becomes the two compiler-style texts, and
// these are fed to GetBuildDate. For epoch 0 that is "Jan  1 1970" first and "1970-01-01" after
// it.
TEST_P(EpochDateTest, GivesTheCompilerFormsInUtc)
{
    std::string dateText, timeText;
    EpochDateTexts(GetParam().epoch, dateText, timeText);
    EXPECT_EQ(dateText, GetParam().date);
    EXPECT_EQ(timeText, GetParam().time);
    std::string date, time;
    GetBuildDate(date, time, dateText, timeText);
    EXPECT_EQ(date, GetParam().shown);
}

// The cases cover the zero epoch, a day padded with a blank, and the last second of a leap day:
// 951868799 is still Feb 29 2000, one second more would be Mar 1.
INSTANTIATE_TEST_SUITE_P(Epochs, EpochDateTest,
                         ::testing::Values(EpochCase{0, "Jan  1 1970", "00:00:00", "1970-01-01"},
                                           // debian/changelog's first entry: Mon, 21 Dec 2026 17:00:00 +0000.
                                           EpochCase{1797872400, "Dec 21 2026", "17:00:00", "2026-12-21"},
                                           EpochCase{951868799, "Feb 29 2000", "23:59:59", "2000-02-29"},
                                           EpochCase{4102444800, "Jan  1 2100", "00:00:00", "2100-01-01"}),
                         [](const ::testing::TestParamInfo<EpochCase>& info) {
                             // This makes a valid test name as long as no epoch is negative, since
                             // a minus sign is not allowed in one.
                             return "Epoch" + std::to_string(info.param.epoch);
                         });

TEST(MainTitleTest, IsTheTitleTwoBlanksAndTheBuildDate)
{
    // Without an address the title carries no slave suffix, so the pattern can end right after the
    // day.
    const QString title = CServoApp::MainTitle();
    const QRegularExpression form(
        QStringLiteral("^Ardel Servo Motor Control\\(Serial ver\\)  (\\d{4})-(\\d{2})-(\\d{2})$"));
    const auto match = form.match(title);
    ASSERT_TRUE(match.hasMatch()) << title.toStdString();
    // The pattern alone would accept month 00, which is what GetBuildDate gives for a month it
    // does not know, so the range is checked as well.
    EXPECT_GE(match.captured(2).toInt(), 1) << "the compiler's month is in the table";
    EXPECT_GE(match.captured(3).toInt(), 1);
}

// Address 1 gives the plain title, the same as no argument; another address is appended after the
// date.
TEST(MainTitleTest, NamesADriveAtAnotherAddressThanOne)
{
    EXPECT_EQ(CServoApp::MainTitle(1), CServoApp::MainTitle());
    EXPECT_EQ(CServoApp::MainTitle(5), CServoApp::MainTitle() + QStringLiteral(" - slave 5"));
    EXPECT_EQ(CServoApp::MainTitle(247), CServoApp::MainTitle() + QStringLiteral(" - slave 247"));
}

// Each test gets a lock directory of its own.
class GuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the name it chose over the six X's, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/ardel-guard-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        // Set before a test makes its first guard, so that the lock path is built from this
        // directory.
        setenv("ARDEL_LOCK_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("ARDEL_LOCK_DIR");
        // Takes along whatever lock file or socket the test left in the directory.
        std::filesystem::remove_all(m_dir);
    }
    std::string m_dir;
};

// An flock lock belongs to the open file and not to the process, so two guards within one process
// exclude each other just as two running copies do.
TEST_F(GuardTest, SecondGuardFailsUntilTheFirstIsFreed)
{
    CSingleInstanceGuard first;
    ASSERT_EQ(first.Acquire(), CSingleInstanceGuard::Result::Acquired);
    EXPECT_EQ(first.LockPath(), m_dir + "/" + kSingleInstanceName + ".lock");
    {
        CSingleInstanceGuard second;
        EXPECT_EQ(second.Acquire(), CSingleInstanceGuard::Result::HeldElsewhere);
        EXPECT_FALSE(second.Held());
    }
    // Released while the object still lives: the third guard succeeds because of this call and not
    // because of a destructor.
    first.Release();
    CSingleInstanceGuard third;
    EXPECT_EQ(third.Acquire(), CSingleInstanceGuard::Result::Acquired);
}

TEST_F(GuardTest, TheKernelFreesTheLockOfAProcessThatDies)
{
    // Spelled out by hand because the child locks the file without the guard class; it has to be
    // the very path the guard uses, or the two would not meet.
    const std::string path = m_dir + "/" + kSingleInstanceName + ".lock";
    // Carries the child's one-byte answer. Without it the parent could try the lock before the
    // child has taken it.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls here: take the lock, say so, wait to be killed.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
        // LOCK_NB makes a lock already taken an answer of '0' instead of a child that hangs.
        const char ok = (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        // Keeps the file open, and with it the lock, until the parent's signal. The _exit after it
        // keeps the child out of the test runner's own exit code.
        pause();
        _exit(0);
    }
    // With the parent's write end closed, a child that dies before answering ends the read with 0
    // bytes instead of blocking it for good.
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    ASSERT_EQ(ok, '1');
    {
        CSingleInstanceGuard guard;
        EXPECT_EQ(guard.Acquire(), CSingleInstanceGuard::Result::HeldElsewhere);
    }
    // SIGKILL cannot be caught, so no code of the child gets to unlock anything; what frees the
    // lock is the kernel closing its files.
    kill(child, SIGKILL);
    int status = 0;
    // Needed before the next Acquire: kill only sends the signal, and the lock is certain to be
    // gone once the child has ended.
    waitpid(child, &status, 0);
    CSingleInstanceGuard guard;
    EXPECT_EQ(guard.Acquire(), CSingleInstanceGuard::Result::Acquired);
}

// With ARDEL_LOCK_DIR unset and XDG_RUNTIME_DIR naming a directory that does not exist, the
// directory under /tmp with the user's number in its name is what remains.
TEST(GuardDirectoryTest, FallsBackToAPrivateDirectoryOfOurs)
{
    const char* lockDir = std::getenv("ARDEL_LOCK_DIR");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Copied before the environment is changed, since the pointers from getenv may not outlive
    // that. Afterwards they serve only to tell an unset variable from an empty one.
    const std::string savedLock = lockDir ? lockDir : "";
    const std::string savedRuntime = runtime ? runtime : "";
    unsetenv("ARDEL_LOCK_DIR");
    setenv("XDG_RUNTIME_DIR", "/nonexistent/ardel-runtime", 1);
    const std::string dir = CSingleInstanceGuard::LockDirectory();
    // The environment is put back before the first check, so an assertion that ends the test early
    // cannot leave it altered for the tests after it.
    if (lockDir)
        setenv("ARDEL_LOCK_DIR", savedLock.c_str(), 1);
    if (runtime)
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");

    EXPECT_EQ(dir, "/tmp/ardel-" + std::to_string(getuid()));
    struct stat st {};
    // lstat does not follow links, so a symbolic link under this name would fail the directory
    // check below.
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The link is a member and so outlives the CServoApp each test makes from it. The recorder is
// there from the start, so boxes put up during InitInstance are caught too.
class ServoAppTest : public GuardTest {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }
    MessageBoxRecorder m_boxes;
    CDriveLink m_link{QtMessageSink::Instance()};
};

TEST_F(ServoAppTest, SecondStartIsRefusedAndStartsNothing)
{
    // Plays the running copy from within the same process.
    CSingleInstanceGuard running;
    ASSERT_EQ(running.Acquire(), CSingleInstanceGuard::Result::Acquired);
    // The running copy listens for a second start's request to show its window.
    auto listening = std::make_unique<CRaiseRequests>();
    int raised = 0;
    ASSERT_TRUE(listening->Listen(running.LockPath(), [&] { ++raised; }));
    CServoApp app(m_link);
    bool started = false;
    // The assignment is also the return value: the hook notes that start-up got this far and
    // answers true.
    app.m_beforeMainWindow = [&] { return started = true; };
    testing::internal::CaptureStderr();
    EXPECT_FALSE(app.InitInstance());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(started);
    EXPECT_EQ(said, "ardel-servo: another copy is already running (it holds " + running.LockPath() +
                        "); its window was brought to the front\n");
    // The request may be handled only when the event loop runs, so the count is waited for and not
    // read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised == 1; }, 5000)) << "the running copy was asked to show itself";
    const auto boxes = m_boxes.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Ardel驱动器调节软件已运行！");
    EXPECT_EQ(boxes[0].caption, "启动失败");
    EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(m_link.State().MainWindow(), 0u) << "no main window was made";
    // InitInstance returns false after a normal run too, so the exit code is what tells them
    // apart: 1 here, 0 once the main window has been closed.
    EXPECT_EQ(app.ExitInstance(), 1) << "a refused start is a failure";
    EXPECT_TRUE(running.Held());

    // Nobody listening (a running copy of an older version): the line says no more.
    listening.reset();
    CServoApp again(m_link);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(again.InitInstance());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ardel-servo: another copy is already running (it holds " + running.LockPath() + ")\n");
    EXPECT_EQ(again.ExitInstance(), 1);
}

// The request socket: beside the lock, the user's own from the moment it is
// there, a stale one replaced, gone at the end; a request is "raise", however
// it arrives in pieces, and one connection raises at most once.
class RaiseRequestsTest : public GuardTest {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }
    std::string LockPath() const { return m_dir + "/" + kSingleInstanceName + ".lock"; }
    // A client that sends `pieces` one by one, letting the listener run between them.
    bool Send(const std::vector<std::string>& pieces)
    {
        // A plain socket instead of AskToRaise, so that a test can send broken, doubled or
        // unfinished requests.
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = CRaiseRequests::SocketPath(LockPath());
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            if (fd >= 0)
                close(fd);
            return false;
        }
        for (const std::string& piece : pieces) {
            // A short write counts as failure, so a true result means that each piece went out
            // whole.
            if (write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) {
                close(fd);
                return false;
            }
            // A stream keeps no message borders: sent without a pause, the pieces could reach the
            // listener as a single read.
            QTest::qWait(20);
        }
        close(fd);
        return true;
    }
};

TEST_F(RaiseRequestsTest, TheSocketIsTheUsersOwnAndAStaleOneIsReplaced)
{
    const std::string path = CRaiseRequests::SocketPath(LockPath());
    // A socket a killed copy left behind: no longer listened to.
    {
        const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        // bind creates the socket file and closing the descriptor does not remove it. As listen
        // was never called, a connection to it is refused.
        ASSERT_EQ(bind(stale, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        close(stale);
    }
    EXPECT_FALSE(CRaiseRequests::AskToRaise(LockPath(), 200)) << "nobody listens on a stale socket";
    int raised = 0;
    {
        CRaiseRequests listening;
        // Binding to a path that exists fails, so Listen has to clear the leftover away first.
        ASSERT_TRUE(listening.Listen(LockPath(), [&] { ++raised; }));
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        // On Linux connecting needs write permission on the socket file, so with this mode other
        // ordinary users cannot send requests.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, getuid());
        // Nothing else is left in the lock's directory.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        // No guard was acquired here, so there is no lock file either and the socket is the one
        // name expected.
        EXPECT_EQ(names, std::vector<std::string>{std::filesystem::path(path).filename().string()});

        EXPECT_TRUE(CRaiseRequests::AskToRaise(LockPath()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return raised == 1; }, 5000));
        EXPECT_TRUE(CRaiseRequests::AskToRaise(LockPath()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return raised == 2; }, 5000)) << "every request is heard";
    }
    struct stat st {};
    EXPECT_NE(lstat(path.c_str(), &st), 0) << "the socket goes with the listener";
    EXPECT_FALSE(CRaiseRequests::AskToRaise(LockPath(), 200));
}

TEST_F(RaiseRequestsTest, OnlyARaiseRequestRaisesAndOnlyOnce)
{
    int raised = 0;
    CRaiseRequests listening;
    ASSERT_TRUE(listening.Listen(LockPath(), [&] { ++raised; }));
    ASSERT_TRUE(Send({"ra", "is", "e\n"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised == 1; }, 5000)) << "a request in pieces";
    // Two requests over one connection: the count goes from 1 to 2, not to 3.
    ASSERT_TRUE(Send({"raise\nraise\n"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised == 2; }, 5000));
    ASSERT_TRUE(Send({"hello\n"}));
    ASSERT_TRUE(Send({"rai"}));  // closed before the request was whole
    ASSERT_TRUE(Send({}));
    // That nothing happens cannot be waited for, so the event loop gets a fixed time in which a
    // wrong raise would show.
    QTest::qWait(200);
    EXPECT_EQ(raised, 2) << "one raise per connection, none for anything else";
    // Listening again (the same copy) replaces its own socket.
    ASSERT_TRUE(listening.Listen(LockPath(), [&] { raised += 10; }));
    EXPECT_TRUE(CRaiseRequests::AskToRaise(LockPath()));
    // 2 + 10 = 12 shows that the new callback ran once and the old one not at all; the old one
    // alone would give 3, both together 13.
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised == 12; }, 5000));
}

TEST_F(ServoAppTest, RunsTheMainWindowModallyAndFreesTheGuardAtExit)
{
    CServoApp app(m_link);
    bool started = false;
    app.m_beforeMainWindow = [&] { return started = true; };
    QString caption;
    bool mainWindowWasApps = false;
    // Armed first, because InitInstance does not return until the window closes; without the click
    // on Exit the test would hang there.
    ActWhen whenShown([] { return guitest::FindVisibleWindow<CServoMainDlg>() != nullptr; },
                      [&] {
                          CServoMainDlg* dlg = guitest::FindVisibleWindow<CServoMainDlg>();
                          caption = dlg->windowTitle();
                          // Compared while the window is open, as the pointer found here is of no
                          // use after the close.
                          mainWindowWasApps = app.m_pMainWnd == dlg;
                          // Meanwhile a second copy is refused.
                          CSingleInstanceGuard second;
                          EXPECT_EQ(second.Acquire(), CSingleInstanceGuard::Result::HeldElsewhere);
                          qobject_cast<QAbstractButton*>(dlg->GetDlgItem(MainIds::kExit))->click();  // "Exit"
                      });
    EXPECT_FALSE(app.InitInstance());
    ASSERT_TRUE(whenShown.Done());
    EXPECT_TRUE(started);
    EXPECT_TRUE(mainWindowWasApps);
    EXPECT_EQ(caption, CServoApp::MainTitle());
    // No port was given to the link in this test, so the start-up connection finds none and says
    // so in a box.
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"Not Found Port"});
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_FALSE(app.m_hMutex.Held());
    // The lock is free after ExitInstance although the application object still exists.
    CSingleInstanceGuard next;
    EXPECT_EQ(next.Acquire(), CSingleInstanceGuard::Result::Acquired);
}

TEST_F(ServoAppTest, ExitReleasesThePortAfterTheWorkerHasStopped)
{
    SimDrive drive;
    SimDriveServer server(drive);
    const std::string pty = server.OpenPty();
    ASSERT_FALSE(pty.empty());
    server.Start();
    // Has to come before InitInstance, during which the main window makes its start-up connection.
    m_link.SetPreferredPorts({pty});

    CServoApp app(m_link);
    QString linkState;
    ActWhen whenConnected(
        [] {
            CServoMainDlg* dlg = guitest::FindVisibleWindow<CServoMainDlg>();
            return dlg && dlg->GetDlgItemText(MainIds::kLinkState) == "Connected";
        },
        [&] {
            CServoMainDlg* dlg = guitest::FindVisibleWindow<CServoMainDlg>();
            linkState = dlg->GetDlgItemText(MainIds::kLinkState);
            qobject_cast<QAbstractButton*>(dlg->GetDlgItem(MainIds::kExit))->click();  // "Exit"
        });
    // If the link never comes up, this closes the window after 8 s, so InitInstance returns and
    // the test fails at Done() instead of hanging.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] {
        if (CServoMainDlg* dlg = guitest::FindVisibleWindow<CServoMainDlg>())
            dlg->EndDialog(IDCANCEL);
    });
    giveUp.start(8000);
    app.InitInstance();
    ASSERT_TRUE(whenConnected.Done());
    EXPECT_EQ(linkState, "Connected");
    // The port outlives the window: it stays in the registry until ExitInstance, while the poll
    // flag is already 0.
    EXPECT_NE(m_link.Registry().Find(pty), nullptr);
    EXPECT_EQ(m_link.State().PollRun(), 0) << "the destroyed window stopped the worker's loop";

    app.ExitInstance();
    EXPECT_FALSE(m_link.Worker().Running());
    EXPECT_EQ(m_link.Registry().Find(pty), nullptr);
    EXPECT_TRUE(m_link.Ports().empty());
    // The drive's end of the line is stopped last, so it is still there while the worker stops and
    // the port is released.
    server.Stop();
    EXPECT_TRUE(m_boxes.Texts().empty());
}

}  // namespace
