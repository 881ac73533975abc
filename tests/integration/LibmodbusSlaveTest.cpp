// Our link as master against an independent Modbus RTU slave (libmodbus).
#include "support/PtyPair.h"
#include "cli/DriveSession.h"

#include <gtest/gtest.h>
#include <modbus.h>

#include <atomic>
#include <thread>

namespace {

class LibmodbusSlave {
public:
    explicit LibmodbusSlave(int fd)
        : m_ctx(modbus_new_rtu("pty", 57600, 'N', 8, 1)), m_map(modbus_mapping_new(0, 0, kRegisterCount, 0))
    {
        modbus_set_slave(m_ctx, 1);
        // The pseudo-terminal's master side needs no line settings: hand the descriptor over.
        modbus_set_socket(m_ctx, fd);
        modbus_set_indication_timeout(m_ctx, 0, 50000);
        m_thread = std::thread([this] { Serve(); });
    }
    ~LibmodbusSlave()
    {
        m_stop = true;
        m_thread.join();
        modbus_set_socket(m_ctx, -1);  // the fd belongs to the pty
        modbus_free(m_ctx);
        modbus_mapping_free(m_map);
    }
    uint16_t* Registers() { return m_map->tab_registers; }

private:
    void Serve()
    {
        uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!m_stop) {
            int n = modbus_receive(m_ctx, query);
            if (n > 0)
                modbus_reply(m_ctx, query, n, m_map);
        }
    }

    modbus_t* m_ctx;
    modbus_mapping_t* m_map;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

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
    EXPECT_EQ(values, (std::vector<int>{-1, 1234, -32768}));

    std::vector<int> readBack;
    ASSERT_EQ(session.Write({{70, 7}, {71, -2}}, readBack), CDriveSession::Result::Ok);
    EXPECT_EQ(slave.Registers()[70], 7);
    EXPECT_EQ(slave.Registers()[71], 0xFFFE);
}

}  // namespace
