#pragma once
// The simulated drive as a Modbus RTU slave: 165 holding registers, the motor
// model behind the monitor registers, and the handling of one request frame.
// Safe to use from several threads; all state is under one lock.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/core/Clock.h"
#include "sim/MotorModel.h"
#include "sim/SimRegisters.h"

class SimDrive {
public:
    static constexpr uint8_t kDefaultAddress = 1;
    static constexpr int kMaxQuantity = 125;
    // A read after a long idle simulates at most this much (one second); the model
    // is put at rest on the command before that.
    static constexpr int kMaxCatchUpSteps = MotorModel::kStepHz;
    // The second word of a monitor pair read within this time of the first comes
    // from the same sample as the first.
    static constexpr int kPairLatchMs = 100;

    explicit SimDrive(IClock& clock = SteadyClock::Instance());

    // The slave address it answers to (1 to 247; default 1); others are ignored.
    void SetAddress(uint8_t address) { m_nAddress.store(address); }
    uint8_t Address() const { return m_nAddress.load(); }

    // One complete request frame, CRC included. Returns the answer bytes (empty: none,
    // e.g. a bad CRC, another slave address, or a broadcast).
    std::vector<uint8_t> Handle(const uint8_t* frame, size_t length);
    int16_t Register(int address) const;  // model advanced to now first for monitor regs
    void SetRegister(int address, int16_t value);
    uint64_t RequestCount() const;  // valid requests handled
    // Reads that start at the run status word (register 129): what the window
    // asks once a second whatever else it does.
    uint64_t StatusReadCount() const;
    uint64_t WriteCount() const;  // registers written by requests (functions 6 and 16)
    // Every register written by a request, in order, with the word it held before.
    struct LoggedWrite {
        int address;
        int16_t value;
        int16_t held;
        bool operator==(const LoggedWrite&) const = default;
    };
    std::vector<LoggedWrite> WriteLog() const;

    // The motor model runs while enabled (the default); the run bit of the
    // run status word (register 129) says so. Setting register 129 sets it too.
    void SetMotorEnabled(bool enabled);
    bool MotorEnabled() const;

    // Fault bits (kRunStatusFaultBits) the run status word shows from now on,
    // beside the one the motor model sets itself: "Pos Error" while the
    // position error exceeds the Pos Error setting (register 72).
    void SetFaultBits(int bits);

    // Motor model steps run so far (the cost of the reads).
    uint64_t ModelSteps() const;

    // True for a frame with a good CRC sent to this slave (not a broadcast).
    bool IsAddressedToUs(const uint8_t* frame, size_t length) const;
    // address (function|0x80) code CRC.
    std::vector<uint8_t> ExceptionAnswer(uint8_t function, uint8_t code) const;

private:
    struct PairLatch {
        bool held = false;
        int pendingAddress = 0;  // the word still to be read from the latch
        int32_t value = 0;
        int64_t at = 0;  // clock count when latched
    };

    std::vector<uint8_t> Process(const uint8_t* frame, size_t length, bool broadcast);
    std::vector<int16_t> ReadRangeLocked(int start, int quantity) const;
    void WriteLocked(int address, int16_t value);
    void RequestWriteLocked(int address, int16_t value);  // a write by a request: logged
    void AdvanceLocked() const;
    void PublishOutputsLocked() const;

    IClock& m_clock;
    const int64_t m_origin;
    std::atomic<uint8_t> m_nAddress{kDefaultAddress};
    mutable std::mutex m_lock;
    // The model and the monitor words change on reads, hence mutable.
    mutable RegisterWords m_regs;
    mutable MotorModel m_model;
    mutable uint64_t m_steps = 0;
    bool m_bMotorEnabled = true;
    int m_nFaultBits = 0;
    mutable std::array<PairLatch, 2> m_latches;  // Pos Cmd, Real Pos
    std::atomic<uint64_t> m_requests{0};
    std::atomic<uint64_t> m_statusReads{0};
    std::atomic<uint64_t> m_writes{0};
    std::vector<LoggedWrite> m_writeLog;
};
