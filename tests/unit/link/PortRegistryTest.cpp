/*
 * Checks how CPortRegistry shares protocol objects by port name, with pseudo-terminals in place of
 * serial adapters. Further opens of a running name lead to the same object and raise its use
 * count; the release that brings the count to zero destroys the object and frees the device. The
 * tests see this from outside: DeviceIsFree tries to take the device, and ExpectFrameArrives reads
 * a sent frame at the far end. Each PtyPair is declared before its registry and so outlives it.
 */
#include "link/PortRegistry.h"
#include "link/SerialLineSettings.h"

#include "support/PtyPair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr const char* kMissing = "/nonexistent/ttyARDEL2";

// Whether another user could take the device now (it is closed and unlocked).
bool DeviceIsFree(const std::string& path)
{
    CSerialPort probe;
    return probe.OpenPort(path);
}

// Sends the read request for 0x40 through `proto` and checks that it reaches the far end.
void ExpectFrameArrives(RS485ProtocolOne& proto, PtyPair& pty)
{
    // Six bytes are filled in; the last two places are room for the CRC, which SendFrame writes
    // into this same buffer.
    uint8_t request[8] = {0x01, 0x03, 0x00, 0x40, 0x00, 0x01};
    proto.SendFrame(request, 6);
    EXPECT_EQ(pty.Read(8), (std::vector<uint8_t>{0x01, 0x03, 0x00, 0x40, 0x00, 0x01, 0x85, 0xDE}));
}

class Registry : public ::testing::Test {
protected:
    RecordingSink sink;
};

TEST_F(Registry, SecondOpenSharesTheObjectAndTheLastReleaseDestroysIt)
{
    PtyPair pty;
    CPortRegistry registry(sink);
    RS485ProtocolOne* first = registry.OpenSharedPort(pty.SlavePath(), 57600, 0, 8, 0, 2);
    ASSERT_TRUE(first->Started());
    // Asks for 9600 while the line runs at 57600, so the speed read back below tells whose
    // settings hold.
    RS485ProtocolOne* second = registry.OpenSharedPort(pty.SlavePath(), 9600, 0, 8, 0, 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->UseCount(), 2);
    SerialLine::Readback line;
    ASSERT_TRUE(SerialLine::Read(pty.SlaveFd(), line));
    EXPECT_EQ(line.outSpeed, 57600u) << "the second open's settings must be ignored";

    // The count goes from 2 to 1: the release returns false, and the object must go on working for
    // the user that is left.
    EXPECT_FALSE(registry.ReleaseSharedPort(pty.SlavePath()));
    ASSERT_EQ(registry.Find(pty.SlavePath()), first);
    ExpectFrameArrives(*first, pty);

    EXPECT_TRUE(registry.ReleaseSharedPort(pty.SlavePath()));
    EXPECT_EQ(registry.Find(pty.SlavePath()), nullptr);
    EXPECT_TRUE(DeviceIsFree(pty.SlavePath()));
}

TEST_F(Registry, ReleaseOfANameNeverOpenedDoesNothing)
{
    CPortRegistry registry(sink);
    EXPECT_FALSE(registry.ReleaseSharedPort("ttyNEVER"));
    EXPECT_FALSE(registry.IsPortOpen("ttyNEVER"));
}

TEST_F(Registry, OpenResultIsThatOfTheLatestStartWhateverTheName)
{
    PtyPair pty;
    CPortRegistry registry(sink);
    registry.OpenSharedPort(pty.SlavePath(), 57600, 0, 8, 0, 2);
    EXPECT_TRUE(registry.IsPortOpen(pty.SlavePath()));
    // This later start fails, and it alone decides what IsPortOpen then answers, even for the
    // first name. The answer fits a port only right after its own open.
    RS485ProtocolOne* failed = registry.OpenSharedPort(kMissing, 57600, 0, 8, 0, 0);
    EXPECT_FALSE(failed->Started());
    EXPECT_EQ(failed->OpenErrno(), ENOENT);
    EXPECT_EQ(registry.Find(kMissing), failed) << "a failed object stays registered";
    EXPECT_EQ(failed->UseCount(), 1);
    EXPECT_FALSE(registry.IsPortOpen(pty.SlavePath()));
}

TEST_F(Registry, PortThatFailedOpensOnceTheDeviceExists)
{
    PtyPair pty;
    char dirTemplate[] = "/tmp/ardel-registry-XXXXXX";
    ASSERT_NE(::mkdtemp(dirTemplate), nullptr);
    const std::filesystem::path dir(dirTemplate);
    const std::string name = (dir / "ttyUSB0").string();

    CPortRegistry registry(sink);
    RS485ProtocolOne* proto = registry.OpenSharedPort(name, 57600, 0, 8, 0, 2);
    ASSERT_FALSE(registry.IsPortOpen(name));
    EXPECT_EQ(proto->OpenErrno(), ENOENT);

    std::filesystem::create_symlink(pty.SlavePath(), name);  // the adapter is plugged in
    EXPECT_EQ(registry.OpenSharedPort(name, 115200, 0, 8, 0, 2), proto);
    EXPECT_TRUE(registry.IsPortOpen(name));
    EXPECT_TRUE(proto->Started());
    // The failed start had counted one user. The retry counts from one again rather than reaching
    // 2, so the single release below destroys the object.
    EXPECT_EQ(proto->UseCount(), 1) << "users of the failed start hold nothing";
    // It never ran with the settings of the failed attempt: the new rate holds.
    SerialLine::Readback line;
    ASSERT_TRUE(SerialLine::Read(pty.SlaveFd(), line));
    EXPECT_EQ(line.outSpeed, 115200u);
    ExpectFrameArrives(*proto, pty);

    EXPECT_TRUE(registry.ReleaseSharedPort(name));
    EXPECT_TRUE(DeviceIsFree(pty.SlavePath()));
    std::filesystem::remove_all(dir);
}

TEST_F(Registry, DestructionStopsEveryObjectStillRegistered)
{
    PtyPair pty;
    {
        // The block ends the registry while the pty still exists, so the check after it asks for a
        // device that is there.
        CPortRegistry registry(sink);
        ASSERT_TRUE(registry.OpenSharedPort(pty.SlavePath(), 57600, 0, 8, 0, 2)->Started());
        EXPECT_FALSE(DeviceIsFree(pty.SlavePath()));
    }
    EXPECT_TRUE(DeviceIsFree(pty.SlavePath()));
}

}  // namespace
