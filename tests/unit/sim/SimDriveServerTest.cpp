/*
 * Runs the drive server on a pseudo-terminal and talks to it as a client would, with real bytes,
 * threads and time. The fixture opens the line, starts the server and then opens the client end;
 * most tests send one request and compare the whole answer. Fault settings are changed while the
 * server runs and take effect on the next request. Further tests cover idling, hang-up, restarting
 * and a line opened as a device.
 */
#include "sim/SimDriveServer.h"
#include "SimTestFrames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const std::vector<uint8_t> kReadPp = WithCrc({1, 3, 0, 0x40, 0, 1});
// The two data bytes 0x01 0x2C are 300, the value the drive holds for this register at the start.
const std::vector<uint8_t> kReadPpAnswer = WithCrc({1, 3, 2, 0x01, 0x2C});

// Raw mode is essential: a terminal's default settings would echo, translate or hold back binary
// bytes. Returns -1 if the path cannot be opened.
int OpenClient(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

// Reads until `count` bytes came or `timeoutMs` passed without a byte.
std::vector<uint8_t> ReadBytes(int fd, size_t count, int timeoutMs = 2000)
{
    std::vector<uint8_t> got;
    // The timeout starts anew with every read, so it limits the gap between bytes and not the
    // total time. A read may bring more than count bytes; they are kept, so comparing whole
    // vectors also exposes surplus bytes.
    while (got.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN))
            break;
        uint8_t buf[512];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got.insert(got.end(), buf, buf + n);
    }
    return got;
}

// Returns void because ASSERT_EQ requires it. A failure leaves only this helper, and the calling
// test carries on.
void Write(int fd, const std::vector<uint8_t>& bytes)
{
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

class ServerOnPty : public ::testing::Test {
protected:
    // The silence is set before Start, so the server thread runs with it from its first byte.
    void SetUp() override
    {
        path = server.OpenPty();
        ASSERT_FALSE(path.empty());
        // Long enough that scheduling never splits a frame written in two parts.
        server.SetFrameSilenceMs(100);
        server.Start();
        client = OpenClient(path);
        ASSERT_GE(client, 0);
    }
    // The server is stopped first, so its thread no longer uses the line when the client end
    // closes.
    void TearDown() override
    {
        server.Stop();
        if (client >= 0)
            ::close(client);
    }
    std::vector<uint8_t> Exchange(const std::vector<uint8_t>& request, size_t answerLength, int timeoutMs = 2000)
    {
        Write(client, request);
        return ReadBytes(client, answerLength, timeoutMs);
    }

    // Declared before the server, which is built on it, so that it is destroyed after the server.
    SimDrive drive;
    SimDriveServer server{drive};
    std::string path;
    int client = -1;
};

TEST_F(ServerOnPty, AnswersARequest)
{
    EXPECT_EQ(Exchange(kReadPp, 7), kReadPpAnswer);
    // A single write is answered by repeating the request, hence the same 8 bytes on both sides.
    EXPECT_EQ(Exchange(WithCrc({1, 6, 0, 0x40, 0, 99}), 8), WithCrc({1, 6, 0, 0x40, 0, 99}));
    EXPECT_EQ(drive.Register(0x40), 99);
    EXPECT_EQ(server.AnswersSent(), 2u);
}

TEST_F(ServerOnPty, AnswersARequestWrittenInTwoParts)
{
    Write(client, std::vector<uint8_t>(kReadPp.begin(), kReadPp.begin() + 3));
    Write(client, std::vector<uint8_t>(kReadPp.begin() + 3, kReadPp.end()));
    EXPECT_EQ(ReadBytes(client, 7), kReadPpAnswer);
}

TEST_F(ServerOnPty, RecoversFromGarbageAfterSilence)
{
    Write(client, {0x01, 0x03, 0x00, 0x40, 0x17});  // a cut-off request
    // Three times the 100 ms silence, so the fragment is dropped before the next request instead
    // of being joined to it.
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(Exchange(kReadPp, 7), kReadPpAnswer);
    Write(client, {0x01, 0x10, 0x00});  // a cut-off write of several
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(Exchange(kReadPp, 7), kReadPpAnswer);
}

TEST_F(ServerOnPty, KeepsServingWhenTheClientReopens)
{
    ::close(client);
    // Between close and reopen no client holds the line, which the server's end sees as a hang-up;
    // it must keep the line and not give up.
    client = OpenClient(path);
    ASSERT_GE(client, 0);
    EXPECT_EQ(Exchange(kReadPp, 7), kReadPpAnswer);
}

TEST_F(ServerOnPty, SilentAnswersNothing)
{
    server.Faults().silent = true;
    // The short timeout is the length of the proof that nothing comes. It must stay well above the
    // 100 ms silence.
    EXPECT_TRUE(Exchange(kReadPp, 7, 300).empty());
    server.Faults().silent = false;
    EXPECT_EQ(Exchange(kReadPp, 7), kReadPpAnswer);
}

TEST_F(ServerOnPty, DropsTheNextAnswers)
{
    // The count falls by one for each answer withheld: two requests stay unanswered, the third
    // succeeds and the count ends at 0.
    server.Faults().dropNext = 2;
    EXPECT_TRUE(Exchange(kReadPp, 7, 300).empty());
    EXPECT_TRUE(Exchange(kReadPp, 7, 300).empty());
    EXPECT_EQ(Exchange(kReadPp, 7), kReadPpAnswer);
    EXPECT_EQ(server.Faults().dropNext, 0);
}

TEST_F(ServerOnPty, CorruptsTheCrcOfTheNextAnswer)
{
    server.Faults().corruptNext = 1;
    std::vector<uint8_t> bad = Exchange(kReadPp, 7);
    ASSERT_EQ(bad.size(), 7u);
    // Only the last two bytes, the CRC, may differ; address, function, length and data stay
    // intact.
    EXPECT_EQ(std::vector<uint8_t>(bad.begin(), bad.begin() + 5),
              std::vector<uint8_t>(kReadPpAnswer.begin(), kReadPpAnswer.begin() + 5));
    // A CRC taken over a frame together with its own CRC is 0 when the frame is valid.
    EXPECT_NE(CalcCrc16(bad.data(), 7), 0);
    EXPECT_EQ(Exchange(kReadPp, 7), kReadPpAnswer);
}

TEST_F(ServerOnPty, AnswersWithExceptionAndDoesNotWrite)
{
    server.Faults().exceptionNext = 1;
    // An exception answer is 5 bytes long and sets the top bit of the function, so 0x06 becomes
    // 0x86; the code here is 2.
    EXPECT_EQ(Exchange(WithCrc({1, 6, 0, 0x40, 0, 7}), 5), WithCrc({1, 0x86, 2}));
    // Still 300 and not 7: the refused write must not reach the drive.
    EXPECT_EQ(drive.Register(0x40), 300);
    EXPECT_EQ(Exchange(kReadPp, 7), kReadPpAnswer);
}

TEST_F(ServerOnPty, SendsAStrayByteFirst)
{
    server.Faults().strayNext = 1;
    std::vector<uint8_t> expected{0x00};
    expected.insert(expected.end(), kReadPpAnswer.begin(), kReadPpAnswer.end());
    EXPECT_EQ(Exchange(kReadPp, 8), expected);
}

TEST_F(ServerOnPty, EchoesTheRequestBeforeTheAnswer)
{
    server.Faults().echo = true;
    std::vector<uint8_t> expected = kReadPp;
    expected.insert(expected.end(), kReadPpAnswer.begin(), kReadPpAnswer.end());
    // 8 bytes of echoed request followed by 7 bytes of answer.
    EXPECT_EQ(Exchange(kReadPp, 15), expected);
}

TEST_F(ServerOnPty, DelayHoldsTheAnswer)
{
    server.Faults().delayMs = 150;
    auto t0 = Clock::now();
    EXPECT_EQ(Exchange(kReadPp, 7), kReadPpAnswer);
    // Only a lower bound is checked, as a busy machine may add any amount of delay.
    EXPECT_GE(Clock::now() - t0, milliseconds(150));
}

TEST_F(ServerOnPty, WirePacingTakesAtLeastTheWireTime)
{
    server.SetWirePacing(9600);  // 8 + 7 bytes of 10 bits: 15.6 ms
    auto t0 = Clock::now();
    EXPECT_EQ(Exchange(kReadPp, 7), kReadPpAnswer);
    EXPECT_GE(Clock::now() - t0, milliseconds(15));
}

TEST_F(ServerOnPty, SleepsWhileIdle)
{
    EXPECT_EQ(Exchange(kReadPp, 7), kReadPpAnswer);
    // The end of the silence wakes the server once more, so the count is taken only after that.
    std::this_thread::sleep_for(milliseconds(150));  // let the silence after the frame pass
    uint64_t before = server.Wakeups();
    std::this_thread::sleep_for(milliseconds(300));
    // No wakeups at all in 300 ms: the idle server waits for an event and does not poll on a
    // timer.
    EXPECT_EQ(server.Wakeups(), before);
}

TEST_F(ServerOnPty, HangUpGivesTheClientAHangUp)
{
    server.HangUp();
    pollfd p{client, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    // poll reports POLLHUP without being asked for it, so requesting POLLIN is enough.
    EXPECT_TRUE(p.revents & POLLHUP);
    server.HangUp();  // again: nothing left to close
}

TEST_F(ServerOnPty, StopJoinsAndTheServerCanStartAgain)
{
    server.Stop();
    // A second Stop must return at once, with no thread left to join.
    server.Stop();
    EXPECT_TRUE(Exchange(kReadPp, 7, 300).empty());
    server.Start();
    // The request written while stopped is still in the line, followed by a new one.
    EXPECT_EQ(ReadBytes(client, 7), kReadPpAnswer);
    EXPECT_EQ(Exchange(kReadPp, 7), kReadPpAnswer);
}

TEST(SimDriveServer, RefusesToChangeTheLineWhileServing)
{
    SimDrive drive;
    SimDriveServer server(drive);
    ASSERT_FALSE(server.OpenPty().empty());
    server.Start();
    // Both ways of opening a line are refused while the server thread is using the current one.
    EXPECT_TRUE(server.OpenPty().empty());
    EXPECT_FALSE(server.OpenDevice("/dev/null", 57600));
    server.Stop();
    // The server is stopped by now, so these refusals are due to the arguments and not to a
    // running thread.
    EXPECT_FALSE(server.OpenDevice("/nonexistent/tty", 57600));
    EXPECT_FALSE(server.OpenDevice("/dev/null", 12345));
}

// A serial device at a non-standard rate; the slave side of a pty stands in for it.
TEST(SimDriveServer, ServesADeviceAt56000)
{
    // The roles are swapped here: the test holds the master side and the server opens the slave by
    // name. grantpt and unlockpt must come first, or the slave cannot be opened.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    char name[128];
    ASSERT_EQ(::ptsname_r(master, name, sizeof name), 0);
    termios tio{};
    ::tcgetattr(master, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(master, TCSANOW, &tio);

    SimDrive drive;
    SimDriveServer server(drive);
    ASSERT_TRUE(server.OpenDevice(name, 56000));
    server.Start();
    Write(master, kReadPp);
    EXPECT_EQ(ReadBytes(master, 7), kReadPpAnswer);
    server.Stop();
    ::close(master);
}

TEST(SimDriveServer, StartsAndStopsWithoutALine)
{
    SimDrive drive;
    SimDriveServer server(drive);
    // With no line open, each of these calls must still return, and Stop must end the thread.
    server.Start();
    server.HangUp();
    server.Stop();
}

}  // namespace
