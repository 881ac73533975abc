#pragma once
// libmodbus as an independent Modbus RTU slave at address 1 on the master side
// of a pseudo-terminal, serving 165 holding registers from its own thread.
#include "link/DriveRegisters.h"

#include <modbus.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class LibmodbusSlave {
public:
    // How the slave misbehaves: it works `delayMs` on each request before it
    // answers (requests that come meanwhile wait in the line's buffer, served
    // in turn), answers again `duplicateMs` later, and a second slave with
    // other values answers `secondMs` later (each < 0: not at all).
    struct Behaviour {
        int delayMs = 0;
        int duplicateMs = -1;
        int secondMs = -1;
    };
    // Asked on the slave's thread for each request (function code, first
    // register): false leaves it unanswered and the registers untouched.
    using AnswerFilter = std::function<bool(int function, int address)>;

    explicit LibmodbusSlave(int fd) : LibmodbusSlave(fd, Behaviour{}) {}
    LibmodbusSlave(int fd, AnswerFilter answer) : LibmodbusSlave(fd, Behaviour{}, std::move(answer)) {}
    LibmodbusSlave(int fd, Behaviour behaviour, AnswerFilter answer = {})
        : m_ctx(modbus_new_rtu("pty", 57600, 'N', 8, 1)),
          m_map(modbus_mapping_new(0, 0, kRegisterCount, 0)),
          m_other(modbus_mapping_new(0, 0, kRegisterCount, 0)),
          m_behaviour(behaviour),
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
        modbus_mapping_free(m_other);
    }
    // Unguarded: for the slave's own thread (an answer filter) and for values
    // set before any request is sent.
    uint16_t* Registers() { return m_map->tab_registers; }
    // Guarded against the slave's thread, at any time.
    void Set(int address, uint16_t value)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_map->tab_registers[address] = value;
    }
    uint16_t Get(int address)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_map->tab_registers[address];
    }
    // Requests answered so far.
    uint64_t Served() const { return m_served.load(); }

private:
    void Serve()
    {
        uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!m_stop) {
            int n = modbus_receive(m_ctx, query);
            std::unique_lock<std::mutex> lock(m_lock);
            if (n > 0 && (!m_answer || m_answer(query[1], query[2] << 8 | query[3]))) {
                lock.unlock();
                Pause(m_behaviour.delayMs);
                lock.lock();
                modbus_reply(m_ctx, query, n, m_map);
                ++m_served;
                // The later answers, in the order they are due.
                const int dup = m_behaviour.duplicateMs;
                const int second = m_behaviour.secondMs;
                lock.unlock();
                auto pause = [&lock](int ms) {
                    Pause(ms);
                    lock.lock();
                };
                if (dup >= 0 && (second < 0 || dup <= second)) {
                    pause(dup);
                    modbus_reply(m_ctx, query, n, m_map);
                    lock.unlock();
                    if (second >= 0) {
                        pause(second - dup);
                        ReplyAsTheOther(query, n);
                        lock.unlock();
                    }
                } else if (second >= 0) {
                    pause(second);
                    ReplyAsTheOther(query, n);
                    lock.unlock();
                    if (dup >= 0) {
                        pause(dup - second);
                        modbus_reply(m_ctx, query, n, m_map);
                        lock.unlock();
                    }
                }
            }
        }
    }

    static void Pause(int ms)
    {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    void ReplyAsTheOther(const uint8_t* query, int n)
    {
        for (int a = 0; a < kRegisterCount; ++a)
            m_other->tab_registers[a] = static_cast<uint16_t>(m_map->tab_registers[a] ^ 0x5AA5);
        modbus_reply(m_ctx, query, n, m_other);
    }

    modbus_t* m_ctx;
    modbus_mapping_t* m_map;
    modbus_mapping_t* m_other;
    Behaviour m_behaviour;
    AnswerFilter m_answer;
    std::mutex m_lock;  // the register maps, between the slave's thread and Set/Get
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_served{0};
    std::thread m_thread;
};
