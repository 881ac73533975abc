#pragma once
// libmodbus as an independent Modbus RTU slave at address 1 on the master side
// of a pseudo-terminal, serving 165 holding registers from its own thread.
#include "link/DriveRegisters.h"

#include <modbus.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

class LibmodbusSlave {
public:
    // Asked on the slave's thread for each request (function code, first
    // register): false leaves it unanswered and the registers untouched.
    using AnswerFilter = std::function<bool(int function, int address)>;

    explicit LibmodbusSlave(int fd, AnswerFilter answer = {})
        : m_ctx(modbus_new_rtu("pty", 57600, 'N', 8, 1)), m_map(modbus_mapping_new(0, 0, kRegisterCount, 0)),
          m_answer(std::move(answer))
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
    // Requests answered so far.
    uint64_t Served() const { return m_served.load(); }

private:
    void Serve()
    {
        uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!m_stop) {
            int n = modbus_receive(m_ctx, query);
            if (n > 0 && (!m_answer || m_answer(query[1], query[2] << 8 | query[3]))) {
                modbus_reply(m_ctx, query, n, m_map);
                ++m_served;
            }
        }
    }

    modbus_t* m_ctx;
    modbus_mapping_t* m_map;
    AnswerFilter m_answer;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_served{0};
    std::thread m_thread;
};
