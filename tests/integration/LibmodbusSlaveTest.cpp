// Our link as master against an independent Modbus RTU slave (libmodbus).
#include "support/LibmodbusSlave.h"
#include "support/PtyPair.h"
#include "cli/DriveSession.h"

#include <gtest/gtest.h>

namespace {

// Drives the session against libmodbus as the slave, setting and checking registers directly on
// the slave's side. The values sit at the edges of the signed range.
TEST(LibmodbusSlaveInterop, OurLinkReadsAndWritesAnIndependentSlave)
{
    PtyPair peer;
    ASSERT_FALSE(peer.SlavePath().empty());
    LibmodbusSlave slave(peer.MasterFd());
    slave.Registers()[64] = 0xFFFF;
    slave.Registers()[65] = 1234;
    slave.Registers()[kRegLast] = 0x8000;

    CDriveSession session;
    std::string why;
    ASSERT_TRUE(session.Open(peer.SlavePath(), 57600, 2, why)) << why;
    EXPECT_EQ(session.CheckLink(), CDriveSession::Result::Ok);

    std::vector<int> values;
    ASSERT_EQ(session.Read({64, 65, kRegLast}, values), CDriveSession::Result::Ok);
    // The raw words come back signed: 0xFFFF as -1 and 0x8000 as -32768.
    EXPECT_EQ(values, (std::vector<int>{-1, 1234, -32768}));

    std::vector<int> readBack;
    ASSERT_EQ(session.Write({{70, 7}, {71, -2}}, readBack), CDriveSession::Result::Ok);
    EXPECT_EQ(slave.Registers()[70], 7);
    // -2 goes out as 65536 - 2 = 0xFFFE.
    EXPECT_EQ(slave.Registers()[71], 0xFFFE);
}

}  // namespace
