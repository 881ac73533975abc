#pragma once
// A Modbus RTU slave on the master side of a pseudo-terminal that misbehaves
// on chosen requests: answers sent twice, answers of another device, late,
// lost or swapped answers, a second device at the same address. It knows
// nothing of the simulated drive; its own framing, CRC and timing.
//
// Functions 3 (read holding registers) and 6 (write single register) on
// registers 0 to 164; other addresses get exception 02. Requests are numbered
// from 1 in the order they come; requests to another slave address, frames
// with a bad CRC and stray bytes are not requests (they are skipped, a byte at
// a time, until a valid frame starts).
#include "link/DriveRegisters.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class FaultDrive {
public:
    // Which request a fault is for: the request numbered `request`, or (with
    // request 0) the nth read, or write, of register `address` (a read is one
    // of the register it starts at).
    struct Selector {
        int request = 0;
        int address = -1;
        int nth = 1;
        bool write = false;

        static Selector Nth(int request) { return {request}; }
        static Selector ReadOf(int address, int nth = 1) { return {0, address, nth, false}; }
        static Selector WriteOf(int address, int nth = 1) { return {0, address, nth, true}; }
    };

    // One request as it came.
    struct Request {
        int function = 0;
        int address = 0;
        int value = 0;      // the value written (6) or the quantity asked (3)
        double atMs = 0.0;  // when its last byte came, since Start()
    };

    // One answer as it went out. `extra`: one that is no answer of this
    // drive to a request (a copy, another device's, a second device's).
    struct Sent {
        double firstByteMs = 0.0;  // since Start()
        double lastByteMs = 0.0;
        bool extra = false;
    };

    FaultDrive();
    ~FaultDrive();
    FaultDrive(const FaultDrive&) = delete;
    FaultDrive& operator=(const FaultDrive&) = delete;

    // The terminal the code under test opens.
    const std::string& Path() const { return m_path; }

    void Start();
    // Stops serving; answers not yet sent are dropped. Also done by the destructor.
    void Stop();

    // Each setting below is for the requests that come after it.
    void SetSlaveAddress(int slave);
    // Every answer goes out `latencyMs` after its request's last byte came,
    // give or take up to `jitterMs` (uniform, from `seed`).
    void SetLatency(double latencyMs, double jitterMs = 0.0, uint32_t seed = 1);
    // Writes the answers no faster than 10 bits a byte at `baud`; 0: at once.
    void SetWirePacing(int baud);

    void Set(int address, uint16_t value);
    uint16_t Get(int address) const;
    // Every (address, value) the drive applied, in order.
    std::vector<std::pair<int, uint16_t>> WriteLog() const;
    std::vector<Request> Requests() const;
    std::vector<Sent> Sends() const;

    // The chosen answer is sent again, byte for byte, `afterMs` after its last byte.
    void CopyAnswer(Selector which, double afterMs);
    // `afterMs` after the chosen answer's last byte, another device's answer:
    // a read of one register from the same slave address, carrying `value`.
    void ForeignAnswer(Selector which, double afterMs, uint16_t value);
    // The chosen request is answered `latencyMs` after it came instead.
    void LateAnswer(Selector which, double latencyMs);
    // A second device at the same address answers every read `delayMs` after
    // it came, `value` in each register asked; reads that take in the link
    // check register only with `alsoLinkCheck`.
    void SecondDevice(double delayMs, uint16_t value, bool alsoLinkCheck = false);
    // The chosen request is heard (a write is applied) but not answered.
    void LoseAnswer(Selector which);
    // The chosen request is not applied and not answered (it still counts
    // and is in Requests()).
    void IgnoreRequest(Selector which);
    // The chosen answer is held back and sent right after the answer to the
    // next request that is answered.
    void SwapNextTwoAnswers(Selector which);
    // Every request after the first `requests` is heard (and counted) but not
    // applied and not answered: a drive that stops answering; -1 answers all.
    void StopAnsweringAfter(int requests);
    void ClearFaults();

    // CRC-16/MODBUS; on the wire low byte first.
    static uint16_t Crc16(const uint8_t* data, size_t length);
    // `bytes` with their CRC appended.
    static std::vector<uint8_t> WithCrc(std::initializer_list<uint8_t> bytes);
    static std::vector<uint8_t> WithCrc(std::vector<uint8_t> bytes);

private:
    using Clock = std::chrono::steady_clock;

    enum class Kind { Copy, Foreign, Late, Lose, Ignore, Swap };
    struct Fault {
        Kind kind;
        Selector which;
        double ms = 0.0;
        uint16_t value = 0;
    };
    struct Second {
        double delayMs;
        uint16_t value;
        bool alsoLinkCheck;
    };
    // Bytes to send, and what follows them, each `afterMs` after their last byte.
    struct Answer {
        std::vector<uint8_t> bytes;
        double afterMs = 0.0;
        std::vector<Answer> then{};
        bool extra = false;
    };

    void Serve();
    void TakeFrames(Clock::time_point now);
    void HandleRequest(const uint8_t* frame, Clock::time_point now);
    static bool Matches(const Selector& which, int number, int function, int address, int nth);
    void Schedule(Clock::time_point due, Answer answer);
    void ReleaseDue(Clock::time_point now);
    // Writes what the line may take now; false when the terminal is full.
    bool Transmit();
    Clock::time_point NextByteTime() const;
    static Clock::time_point After(Clock::time_point t, double ms);

    int m_master = -1;
    int m_slave = -1;  // held open so the master never sees a hang-up
    int m_wake[2] = {-1, -1};
    std::string m_path;
    std::thread m_thread;

    // Shared with the test's thread.
    mutable std::mutex m_lock;
    std::array<uint16_t, kRegisterCount> m_registers{};
    std::vector<std::pair<int, uint16_t>> m_writeLog;
    std::vector<Request> m_requests;
    std::vector<Sent> m_sends;
    std::vector<Fault> m_faults;
    std::vector<Second> m_seconds;
    int m_slaveAddress = kSlaveAddress;
    int m_answeredRequests = -1;
    double m_latencyMs = 2.0;
    double m_jitterMs = 0.0;
    std::mt19937 m_random{1};
    int m_baud = 0;
    Clock::time_point m_start;

    // The serving thread's own.
    std::vector<uint8_t> m_received;
    int m_requestCount = 0;
    std::map<int, int> m_readsOf;
    std::map<int, int> m_writesOf;
    std::multimap<Clock::time_point, Answer> m_schedule;  // equal times keep the order they were added in
    std::deque<Answer> m_line;                            // due, being written in turn
    size_t m_linePos = 0;                                 // bytes of the front already written
    Clock::time_point m_frontStartedAt;                   // when the front's first byte went out
    Clock::time_point m_lastByteAt;
    int m_pacingBaud = 0;  // m_baud as of this turn
    bool m_held = false;
    Answer m_heldAnswer;
};
