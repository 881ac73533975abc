// The whole link against a simulated drive that misbehaves as real drives and
// adapters do. Under every fault, each value read is the one the drive holds
// for that register, each register written holds what was asked and no other
// register changed, and the very next request after the fault succeeds.
#include "cli/DriveSession.h"
#include "link/DriveRegisters.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct FaultCase {
    const char* name;
    std::function<void(SimFaults&)> inject;
    CDriveSession::Result firstRead;  // what the read during the fault comes to
};

// Values no register holds by default, different for each address.
int16_t Marker(int address)
{
    return static_cast<int16_t>(address * 211 - 17000);
}

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name << ", the read during it: " << CDriveSession::ResultText(c.firstRead);
}

class LineFaultsEndToEnd : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override
    {
        for (int a = 0; a < kRegisterCount; ++a)
            if (a != kRegLinkCheck && !IsMonitor(a))
                drive.SetRegister(a, Marker(a));
        path = server.OpenPty();
        ASSERT_FALSE(path.empty());
        server.Start();
        std::string why;
        ASSERT_TRUE(session.Open(path, kDefaultBaud, 2, why)) << why;
        ASSERT_EQ(session.CheckLink(), CDriveSession::Result::Ok);
    }
    static bool IsMonitor(int a) { return a >= kRegPosCmdFirst && a <= kRegTestData2; }

    SimDrive drive;
    SimDriveServer server{drive};
    std::string path;
    CDriveSession session;
};

TEST_P(LineFaultsEndToEnd, NoValueUnderAnotherRegisterAndTheNextRequestSucceeds)
{
    const FaultCase& c = GetParam();
    c.inject(server.Faults());

    const std::vector<int> addresses = {5, 20, 100, kRegLast};
    std::vector<int> values;
    const CDriveSession::Result r = session.Read(addresses, values);
    EXPECT_EQ(r, c.firstRead);
    for (size_t i = 0; i < addresses.size(); ++i) {
        // A register may go unread under a fault; a value read is always its own.
        if (values[i] != 0) {
            EXPECT_EQ(values[i], Marker(addresses[i])) << "register " << addresses[i];
        }
    }

    // The next requests succeed, and read exactly what the drive holds.
    const std::vector<int> next = {21, 64, 128, 99};
    ASSERT_EQ(session.Read(next, values), CDriveSession::Result::Ok);
    EXPECT_EQ(values, (std::vector<int>{Marker(21), Marker(64), 0, Marker(99)}));

    // Writes: each written register holds what was asked, no other changed.
    std::vector<int> readBack;
    ASSERT_EQ(session.Write({{70, 7}, {71, -2}, {10, 4000}}, readBack), CDriveSession::Result::Ok);
    EXPECT_EQ(readBack, (std::vector<int>{7, -2, 4000}));
    for (int a = 0; a < kRegisterCount; ++a) {
        if (a == kRegLinkCheck || IsMonitor(a))
            continue;
        const int16_t expected = a == 70 ? 7 : a == 71 ? -2 : a == 10 ? 4000 : Marker(a);
        EXPECT_EQ(drive.Register(a), expected) << "register " << a << " on the drive's side";
    }
}

using R = CDriveSession::Result;
INSTANTIATE_TEST_SUITE_P(
    Faults, LineFaultsEndToEnd,
    ::testing::Values(FaultCase{"None", [](SimFaults&) {}, R::Ok},
                      FaultCase{"LateBy150ms", [](SimFaults& f) { f.delayMs = 150; }, R::Ok},
                      FaultCase{"LateBy250ms", [](SimFaults& f) { f.delayMs = 250; }, R::Ok},
                      FaultCase{"LateBy450ms", [](SimFaults& f) { f.delayMs = 450; }, R::Ok},
                      FaultCase{"StrayZeroBefore", [](SimFaults& f) { f.strayNext = 2; }, R::Ok},
                      FaultCase{"StrayFFBefore",
                                [](SimFaults& f) {
                                    f.strayByte = 0xFF;
                                    f.strayNext = 2;
                                },
                                R::Ok},
                      FaultCase{"StrayZeroAfter", [](SimFaults& f) { f.strayAfterNext = 2; }, R::Ok},
                      FaultCase{"StrayFFAfter",
                                [](SimFaults& f) {
                                    f.strayByte = 0xFF;
                                    f.strayAfterNext = 2;
                                },
                                R::Ok},
                      FaultCase{"Exception", [](SimFaults& f) { f.exceptionNext = 1; }, R::Refused},
                      FaultCase{"DroppedAnswer", [](SimFaults& f) { f.dropNext = 1; }, R::Ok},
                      FaultCase{"CorruptedAnswer", [](SimFaults& f) { f.corruptNext = 1; }, R::Ok}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// An adapter that echoes: learned at the link check, then every echo skipped,
// so that a write's echo (its answer byte for byte) is not taken for the answer.
TEST(LineEcho, EchoingAdapterIsLearnedAndWritesAreNotLost)
{
    SimDrive drive;
    SimDriveServer server{drive};
    const std::string path = server.OpenPty();
    ASSERT_FALSE(path.empty());
    server.Faults().echo = true;
    server.Start();
    CDriveSession session;
    std::string why;
    ASSERT_TRUE(session.Open(path, kDefaultBaud, 2, why)) << why;
    ASSERT_EQ(session.CheckLink(), CDriveSession::Result::Ok);
    EXPECT_TRUE(session.LineEchoes());

    std::vector<std::pair<int, int>> writes;
    for (int a = 58; a <= 61; ++a)
        writes.emplace_back(a, a * 3);
    for (int a = 64; a <= 66; ++a)
        writes.emplace_back(a, -a);
    std::vector<int> readBack;
    ASSERT_EQ(session.Write(writes, readBack), CDriveSession::Result::Ok);
    for (auto [a, v] : writes)
        EXPECT_EQ(drive.Register(a), v) << a;
    std::vector<int> values;
    ASSERT_EQ(session.Read({58, 66}, values), CDriveSession::Result::Ok);
    EXPECT_EQ(values, (std::vector<int>{58 * 3, -66}));
}

// A refused write is named register by register; the others are written.
TEST(LineRefusal, WriteReportsWhatTheDriveTookAndWhatItRefused)
{
    SimDrive drive;
    SimDriveServer server{drive};
    const std::string path = server.OpenPty();
    ASSERT_FALSE(path.empty());
    server.Start();
    CDriveSession session;
    std::string why;
    ASSERT_TRUE(session.Open(path, kDefaultBaud, 2, why)) << why;
    ASSERT_EQ(session.CheckLink(), CDriveSession::Result::Ok);
    // The cursor stands past both after the link check, so 64 goes out
    // first whatever the worker does while 65 is queued: it is refused.
    server.Faults().exceptionNext = 1;
    std::vector<int> readBack;
    EXPECT_EQ(session.Write({{64, 4}, {65, 5}}, readBack), CDriveSession::Result::Refused);
    using Kind = CDriveSession::WriteOutcome::Kind;
    const auto& outcomes = session.WriteOutcomes();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].address, 64);
    EXPECT_EQ(outcomes[0].kind, Kind::Refused);
    EXPECT_EQ(outcomes[0].code, 2);
    EXPECT_EQ(outcomes[1].address, 65);
    EXPECT_EQ(outcomes[1].kind, Kind::Held);
    EXPECT_NE(drive.Register(64), 4);
    EXPECT_EQ(drive.Register(65), 5);
}

}  // namespace
