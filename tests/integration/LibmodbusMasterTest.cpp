// libmodbus as an independent master against the simulated drive on a pty.
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"

#include <gtest/gtest.h>
#include <modbus.h>

#include <cerrno>

namespace {

// Gives each test a simulated drive served on a pseudo-terminal and a connected libmodbus master.
// The tests send requests through ctx and compare the results with the drive object in the same
// process, so both ends of a transfer are visible. The server has to be running before a request
// is made, and it is stopped after the master has closed.
class LibmodbusMaster : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string path = server.OpenPty();
        ASSERT_FALSE(path.empty());
        server.Start();
        ctx = modbus_new_rtu(path.c_str(), 57600, 'N', 8, 1);
        ASSERT_NE(ctx, nullptr);
        ASSERT_EQ(modbus_set_slave(ctx, 1), 0);
        modbus_set_response_timeout(ctx, 1, 0);
        ASSERT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
    }
    void TearDown() override
    {
        // gtest calls TearDown even when an assertion ended SetUp early, so ctx may still be null.
        if (ctx) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
        server.Stop();
    }

    // Declared before the server, which refers to it, so that it is destroyed after the server.
    SimDrive drive;
    SimDriveServer server{drive};
    modbus_t* ctx = nullptr;
};

TEST_F(LibmodbusMaster, ReadsOneAndTenRegisters)
{
    uint16_t one = 0;
    ASSERT_EQ(modbus_read_registers(ctx, 64, 1, &one), 1) << modbus_strerror(errno);
    EXPECT_EQ(one, 300);

    uint16_t ten[10] = {};
    ASSERT_EQ(modbus_read_registers(ctx, 64, 10, ten), 10) << modbus_strerror(errno);
    // libmodbus returns raw 16-bit words, while the drive's registers are signed.
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(static_cast<int16_t>(ten[k]), drive.Register(64 + k)) << k;

    uint16_t monitor[31] = {};
    EXPECT_EQ(modbus_read_registers(ctx, 133, 31, monitor), 31) << modbus_strerror(errno);
}

TEST_F(LibmodbusMaster, WritesOneAndSeveralRegisters)
{
    ASSERT_EQ(modbus_write_register(ctx, 80, 1234), 1) << modbus_strerror(errno);
    EXPECT_EQ(drive.Register(80), 1234);

    // 0xFFFB is 65531, and 65531 - 65536 = -5 as the drive sees it.
    const uint16_t gains[4] = {11, 22, 0xFFFB, 44};
    ASSERT_EQ(modbus_write_registers(ctx, 96, 4, gains), 4) << modbus_strerror(errno);
    EXPECT_EQ(drive.Register(96), 11);
    EXPECT_EQ(drive.Register(97), 22);
    EXPECT_EQ(drive.Register(98), -5);
    EXPECT_EQ(drive.Register(99), 44);

    uint16_t back[4] = {};
    ASSERT_EQ(modbus_read_registers(ctx, 96, 4, back), 4);
    EXPECT_EQ(back[2], 0xFFFB);
}

TEST_F(LibmodbusMaster, IllegalAddressesGiveTheModbusException)
{
    uint16_t v = 0;
    EXPECT_EQ(modbus_read_registers(ctx, kRegisterCount, 1, &v), -1);
    EXPECT_EQ(errno, EMBXILADD);
    uint16_t many[10] = {};
    // The start is a valid address, but the ten registers run to 169, past the last one.
    EXPECT_EQ(modbus_read_registers(ctx, 160, 10, many), -1);
    EXPECT_EQ(errno, EMBXILADD);
    EXPECT_EQ(modbus_write_register(ctx, 200, 1), -1);
    EXPECT_EQ(errno, EMBXILADD);
    // The drive is still there afterwards.
    EXPECT_EQ(modbus_read_registers(ctx, 10, 1, &v), 1);
    EXPECT_EQ(v, 4000);
}

}  // namespace
