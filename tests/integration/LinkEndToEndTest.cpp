// The whole link over a pseudo-terminal: registry, protocol thread, serial
// port, poll worker, scheduler and receive handling against the simulated drive.
#include "support/PtyPair.h"
#include "cli/DriveSession.h"
#include "link/ModbusFrames.h"
#include "params/RegisterMap.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <time.h>

namespace {

double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

class LinkEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = server.OpenPty();
        ASSERT_FALSE(path.empty());
        server.Start();
        std::string why;
        ASSERT_TRUE(session.Open(path, 57600, 2, why)) << why;
    }

    SimDrive drive;
    SimDriveServer server{drive};
    std::string path;
    CDriveSession session;
};

TEST_F(LinkEndToEnd, LinkCheckRaisesTheLinkFlag)
{
    EXPECT_EQ(session.CheckLink(), CDriveSession::Result::Ok);
    // The answer is taken at once and proven once the line stayed quiet
    // after it: only then is the link up.
    EXPECT_EQ(session.Settle(200), CDriveSession::Result::Ok);
    EXPECT_EQ(session.State().LinkFlag(), 1);
}

TEST_F(LinkEndToEnd, ReadsEveryAddressWithTheDrivesValues)
{
    // Fixed values everywhere, so that the motor model cannot move a monitor register in between.
    for (int a = 0; a < kRegisterCount; ++a)
        if (a != kRegLinkCheck)
            drive.SetRegister(a, static_cast<int16_t>(a * 397 - 30000));
    std::vector<int> addresses;
    for (int a = 0; a < kRegisterCount; ++a)
        if (a < 133 || a > 163)  // monitor registers follow the model
            addresses.push_back(a);
    std::vector<int> values;
    ASSERT_EQ(session.Read(addresses, values), CDriveSession::Result::Ok);
    for (size_t i = 0; i < addresses.size(); ++i) {
        if (addresses[i] == kRegLinkCheck)
            continue;
        EXPECT_EQ(values[i], drive.Register(addresses[i])) << "register " << addresses[i];
    }
}

TEST_F(LinkEndToEnd, WritesAreHeldByTheDrive)
{
    std::vector<int> readBack;
    const std::vector<std::pair<int, int>> writes = {{64, 1234}, {49, -5}, {10, 65535}, {99, 70}};
    ASSERT_EQ(session.Write(writes, readBack), CDriveSession::Result::Ok);
    EXPECT_EQ(drive.Register(64), 1234);
    EXPECT_EQ(drive.Register(49), -5);
    EXPECT_EQ(drive.Register(10), -1);
    EXPECT_EQ(readBack, (std::vector<int>{1234, -5, -1, 70}));
}

// A damaged answer is counted either way. ardelctl's commands send its
// request again, as one that got no answer; scan (which reads it as a sign of
// another baud rate) drops the slot and ends the round with CrcError.
TEST_F(LinkEndToEnd, ACorruptedAnswerIsRepeatedOrDroppedAndCountedEitherWay)
{
    struct Case {
        const char* what;
        bool repeat;
        CDriveSession::Result first;
        std::vector<int> firstValues;
        unsigned requests;  // 64 twice and 65 once, or each once
    };
    const Case cases[] = {
        {"repeated", true, CDriveSession::Result::Ok, {11}, 3u},
        {"dropped", false, CDriveSession::Result::CrcError, {}, 2u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.SetRepeatDamagedAnswers(c.repeat);
        drive.SetRegister(64, 11);
        drive.SetRegister(65, 22);
        const unsigned before = static_cast<unsigned>(drive.RequestCount());
        const int crcBefore = session.CrcErrors();
        server.Faults().corruptNext = 1;
        std::vector<int> values;
        EXPECT_EQ(session.Read({64}, values), c.first);
        if (!c.firstValues.empty()) {
            EXPECT_EQ(values, c.firstValues);
        }
        EXPECT_EQ(session.CrcErrors(), crcBefore + 1);
        // The next read assembles from its first byte.
        ASSERT_EQ(session.Read({65}, values), CDriveSession::Result::Ok);
        EXPECT_EQ(values[0], 22);
        // The worker empties the last slot after the answer was filed: give it a moment.
        for (int i = 0; i < 200 && session.Scheduler().PendingCount() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(session.Scheduler().PendingCount(), 0);
        EXPECT_EQ(drive.RequestCount() - before, c.requests);
    }
}

TEST_F(LinkEndToEnd, AnIdleConnectedLinkCostsNoCpu)
{
    // Exchanges first, so that every thread of the link has run and gone back to sleep.
    ASSERT_EQ(session.CheckLink(), CDriveSession::Result::Ok);
    std::vector<int> values;
    ASSERT_EQ(session.Read({64, 65, 66}, values), CDriveSession::Result::Ok);
    ASSERT_TRUE(WaitUntil([&] { return session.Scheduler().PendingCount() == 0; }));
    const double cpuBefore = ProcessCpuMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // A thread that spins, or polls on a short period, would use a good part of the second.
    EXPECT_LT(ProcessCpuMs() - cpuBefore, 100.0);
}

TEST_F(LinkEndToEnd, HangUpOfTheFarEndCostsNoCpuAndLosesTheLink)
{
    ASSERT_EQ(session.CheckLink(), CDriveSession::Result::Ok);
    server.HangUp();
    const double cpuBefore = ProcessCpuMs();
    std::vector<int> values;
    const auto start = std::chrono::steady_clock::now();
    // Recognised as the port going away, without the repeats of a silent drive
    // (those alone take 2.1 s).
    EXPECT_EQ(session.Read({64}, values), CDriveSession::Result::PortGone);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
    EXPECT_TRUE(session.PortGone());
    EXPECT_EQ(session.State().LinkFlag(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // A spinning thread would have used most of the half second.
    EXPECT_LT(ProcessCpuMs() - cpuBefore, 300.0);
}

// A drive that never answers: eleven identical requests, then the link notice.
TEST(LinkSilentDrive, ElevenSendsThenTheLinkIsLost)
{
    PtyPair peer;
    ASSERT_FALSE(peer.SlavePath().empty());
    CDriveSession session;
    std::string why;
    ASSERT_TRUE(session.Open(peer.SlavePath(), 57600, 2, why)) << why;

    std::vector<uint8_t> wire;
    std::thread listener([&] { wire = peer.Read(11 * 8 + 1, 1500); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(session.CheckLink(), CDriveSession::Result::NoAnswer);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    listener.join();

    const std::vector<uint8_t> request = {0x01, 0x03, 0x00, 0x80, 0x00, 0x01, 0x85, 0xE2};
    ASSERT_EQ(wire.size(), 11 * request.size());
    for (size_t i = 0; i < 11; ++i)
        EXPECT_TRUE(std::equal(request.begin(), request.end(), wire.begin() + i * request.size()));
    EXPECT_GE(seconds, 2.05);  // 11 waits of 100 ms and 10 pauses of 100 ms
    EXPECT_LT(seconds, 4.0);
    EXPECT_EQ(session.State().LinkFlag(), 0);
    EXPECT_EQ(session.Scheduler().PendingCount(), 0);
    EXPECT_EQ(session.Scheduler().Cursor(), -1);
}

TEST(LinkOpen, SaysWhyAPortCannotBeOpened)
{
    CDriveSession session;
    std::string why;
    EXPECT_FALSE(session.Open("/dev/no-such-serial-port", 57600, 2, why));
    EXPECT_NE(why.find("no such device"), std::string::npos) << why;

    PtyPair peer;
    CDriveSession first, second;
    ASSERT_TRUE(first.Open(peer.SlavePath(), 57600, 2, why)) << why;
    EXPECT_FALSE(second.Open(peer.SlavePath(), 57600, 2, why));
    EXPECT_NE(why.find("busy"), std::string::npos) << why;
}

}  // namespace
