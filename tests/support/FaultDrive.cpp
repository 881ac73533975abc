/*
 * Plays a Modbus RTU slave on the master side of a pseudo-terminal and misbehaves on request. The
 * setters, fault methods and log readers share registers, faults and logs with the serving thread
 * under one lock. That thread runs Serve: received bytes go through TakeFrames to HandleRequest,
 * which applies the matching faults and puts answers on a schedule by due time; ReleaseDue moves
 * due ones to the line, and Transmit writes them out in turn. An answer may carry followers, which
 * are scheduled only once its last byte is written.
 */
#include "support/FaultDrive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kRead = 3;
constexpr int kWrite = 6;
constexpr size_t kRequestLength = 8;
// 125 registers make 250 data bytes, which still fit the one-byte count in a read answer.
constexpr int kMaxReadQuantity = 125;
constexpr uint8_t kIllegalDataAddress = 2;
constexpr uint8_t kIllegalDataValue = 3;

// The function code comes back with its top bit set, so a refused read (3) answers as 0x83.
std::vector<uint8_t> Exception(int slave, int function, uint8_t code)
{
    return FaultDrive::WithCrc({static_cast<uint8_t>(slave), static_cast<uint8_t>(function | 0x80), code});
}

// Registers go high byte first after a byte count: one value 0x1234 gives the data part 02 12 34.
// The count is a single byte, so at most 127 values fit.
std::vector<uint8_t> ReadAnswer(int slave, const std::vector<uint16_t>& values)
{
    std::vector<uint8_t> bytes{static_cast<uint8_t>(slave), kRead, static_cast<uint8_t>(2 * values.size())};
    for (uint16_t v : values) {
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    }
    return FaultDrive::WithCrc(std::move(bytes));
}

}  // namespace

// Bitwise CRC, lowest bit first, starting from 0xFFFF. Run over a frame that includes its own CRC
// it yields 0, which is how TakeFrames checks a request.
uint16_t FaultDrive::Crc16(const uint8_t* data, size_t length)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

std::vector<uint8_t> FaultDrive::WithCrc(std::initializer_list<uint8_t> bytes)
{
    return WithCrc(std::vector<uint8_t>(bytes));
}

std::vector<uint8_t> FaultDrive::WithCrc(std::vector<uint8_t> bytes)
{
    const uint16_t crc = Crc16(bytes.data(), bytes.size());
    // Low byte first, unlike the register values; the zero result over a whole frame depends on
    // this order.
    bytes.push_back(static_cast<uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<uint8_t>(crc >> 8));
    return bytes;
}

FaultDrive::FaultDrive()
{
    // Raw from the start: a terminal in its default mode would echo the
    // answers back to the master side as if they were requests.
    termios raw{};
    ::cfmakeraw(&raw);
    char name[128] = {};
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        ADD_FAILURE() << "openpty failed";
        return;
    }
    // The slave descriptor stays open until the destructor, so the master sees no hang-up while
    // the link has the path closed.
    m_path = name;
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // Both ends are non-blocking, so that Start can drain the pipe and stop when it is empty.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        ADD_FAILURE() << "pipe2 failed";
}

FaultDrive::~FaultDrive()
{
    // The thread must be joined before the descriptors it polls are closed.
    Stop();
    for (int fd : {m_master, m_slave, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

// Does nothing if already started or if no terminal was opened. It restarts the time origin of the
// logs but clears neither them nor the faults.
void FaultDrive::Start()
{
    if (m_thread.joinable() || m_master < 0)
        return;
    // Serve leaves the stop byte unread when it ends; left in the pipe, it would end the new
    // thread at its first poll.
    uint8_t stale;
    while (::read(m_wake[0], &stale, 1) > 0) {
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_start = Clock::now();
    }
    m_thread = std::thread([this] { Serve(); });
}

// Ends the thread without sending what is still scheduled or on the line. Calling it twice is
// harmless, since a joined thread is no longer joinable.
void FaultDrive::Stop()
{
    if (!m_thread.joinable())
        return;
    const uint8_t stop = 1;
    while (::write(m_wake[1], &stop, 1) < 0 && errno == EINTR) {
    }
    m_thread.join();
}

void FaultDrive::SetSlaveAddress(int slave)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_slaveAddress = slave;
}

// The seed makes the jitter repeatable from run to run. The new values apply to requests handled
// from now on; answers already scheduled keep their times.
void FaultDrive::SetLatency(double latencyMs, double jitterMs, uint32_t seed)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_latencyMs = latencyMs;
    m_jitterMs = jitterMs;
    m_random.seed(seed);
}

// Zero or less turns pacing off, and answers are then written in one go.
void FaultDrive::SetWirePacing(int baud)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_baud = std::max(baud, 0);
}

void FaultDrive::Set(int address, uint16_t value)
{
    if (!IsRegisterAddress(address)) {
        ADD_FAILURE() << "no register " << address;
        return;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_registers[static_cast<size_t>(address)] = value;
}

uint16_t FaultDrive::Get(int address) const
{
    if (!IsRegisterAddress(address)) {
        ADD_FAILURE() << "no register " << address;
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    return m_registers[static_cast<size_t>(address)];
}

// Holds the writes that changed a register, including those whose answer was then lost, but not
// values placed with Set.
std::vector<std::pair<int, uint16_t>> FaultDrive::WriteLog() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_writeLog;
}

std::vector<FaultDrive::Request> FaultDrive::Requests() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

std::vector<FaultDrive::Sent> FaultDrive::Sends() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_sends;
}

void FaultDrive::CopyAnswer(Selector which, double afterMs)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_faults.push_back({Kind::Copy, which, afterMs});
}

void FaultDrive::ForeignAnswer(Selector which, double afterMs, uint16_t value)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_faults.push_back({Kind::Foreign, which, afterMs, value});
}

// Replaces the whole latency of the matching request, jitter included.
void FaultDrive::LateAnswer(Selector which, double latencyMs)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_faults.push_back({Kind::Late, which, latencyMs});
}

void FaultDrive::SecondDevice(double delayMs, uint16_t value, bool alsoLinkCheck)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_seconds.push_back({delayMs, value, alsoLinkCheck});
}

// Only the answer is lost: a write still changes its register, whereas under IgnoreRequest it does
// not.
void FaultDrive::LoseAnswer(Selector which)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_faults.push_back({Kind::Lose, which});
}

void FaultDrive::IgnoreRequest(Selector which)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_faults.push_back({Kind::Ignore, which});
}

void FaultDrive::SwapNextTwoAnswers(Selector which)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_faults.push_back({Kind::Swap, which});
}

void FaultDrive::StopAnsweringAfter(int requests)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_answeredRequests = requests;
}

// Affects later requests only: answers already scheduled, or held back by a swap, remain.
void FaultDrive::ClearFaults()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_faults.clear();
    m_seconds.clear();
    m_answeredRequests = -1;
}

FaultDrive::Clock::time_point FaultDrive::After(Clock::time_point t, double ms)
{
    return t + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
}

FaultDrive::Clock::time_point FaultDrive::NextByteTime() const
{
    // Ten bits a byte (start, eight data, stop): at 19200 baud the next byte may go 0.52 ms after
    // the last.
    return m_pacingBaud > 0 ? After(m_lastByteAt, 10000.0 / m_pacingBaud) : m_lastByteAt;
}

void FaultDrive::Serve()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // One copy per round, so that Transmit and the wake-up time below use the same rate
            // without taking the lock.
            m_pacingBaud = m_baud;
        }
        ReleaseDue(Clock::now());
        const bool full = !Transmit();

        // Sleep until the next answer is due or the next paced byte may go, whichever is first.
        // With neither, the poll waits without limit for a request or a stop.
        std::optional<Clock::time_point> wakeAt;
        if (!m_schedule.empty())
            wakeAt = m_schedule.begin()->first;
        if (!m_line.empty() && !full && m_pacingBaud > 0)
            wakeAt = wakeAt ? std::min(*wakeAt, NextByteTime()) : NextByteTime();
        timespec timeout{};
        if (wakeAt) {
            // A time already past must become zero, because ppoll rejects a negative timeout and
            // the thread would end.
            const auto wait = std::max(Clock::duration::zero(), *wakeAt - Clock::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
            timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
            timeout.tv_nsec = static_cast<long>(ns % 1000000000);
        }
        pollfd fds[2] = {{m_master, static_cast<short>(POLLIN | (full ? POLLOUT : 0)), 0}, {m_wake[0], POLLIN, 0}};
        if (::ppoll(fds, 2, wakeAt ? &timeout : nullptr, nullptr) < 0 && errno != EINTR)
            return;
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents & POLLIN) {
            uint8_t chunk[512];
            ssize_t n;
            while ((n = ::read(m_master, chunk, sizeof chunk)) > 0)
                m_received.insert(m_received.end(), chunk, chunk + n);
            TakeFrames(Clock::now());
        }
    }
}

// Finds requests in a byte stream that may hold noise or partial frames. An unfinished tail stays
// in the buffer for the next read.
void FaultDrive::TakeFrames(Clock::time_point now)
{
    std::lock_guard<std::mutex> lock(m_lock);
    size_t pos = 0;
    while (m_received.size() - pos >= 2) {
        const uint8_t* frame = m_received.data() + pos;
        if (frame[1] == kRead || frame[1] == kWrite) {
            if (m_received.size() - pos < kRequestLength)
                break;  // may be the start of a request whose rest is on the way
            if (Crc16(frame, kRequestLength) == 0) {
                if (frame[0] == m_slaveAddress)
                    HandleRequest(frame, now);
                pos += kRequestLength;
                continue;
            }
        }
        // No valid request starts here, so shift by one byte and try again; a stray byte before a
        // request costs only itself.
        ++pos;
    }
    m_received.erase(m_received.begin(), m_received.begin() + static_cast<std::ptrdiff_t>(pos));
}

// A positive request number decides alone. Otherwise the nth read or write that starts at the
// address matches; a read that merely covers the address does not.
bool FaultDrive::Matches(const Selector& which, int number, int function, int address, int nth)
{
    if (which.request > 0)
        return which.request == number;
    return which.address == address && which.nth == nth && function == (which.write ? kWrite : kRead);
}

// Runs with the lock held by TakeFrames, on a frame whose CRC and address are already checked.
void FaultDrive::HandleRequest(const uint8_t* frame, Clock::time_point now)
{
    const int function = frame[1];
    const int address = frame[2] << 8 | frame[3];
    // For a read this is the number of registers, for a write the new value.
    const int value = frame[4] << 8 | frame[5];
    const int number = ++m_requestCount;
    const int nth = function == kRead ? ++m_readsOf[address] : ++m_writesOf[address];
    m_requests.push_back({function, address, value, std::chrono::duration<double, std::milli>(now - m_start).count()});
    // Past the limit a request is still counted and logged, but changes nothing and gets no
    // answer, not even from a second device.
    if (m_answeredRequests >= 0 && number > m_answeredRequests)
        return;

    for (const Second& s : m_seconds) {
        // True when the link check register lies in the range read: a read of 3 from address 8
        // covers 8 to 10.
        const bool takesLinkCheck = address <= kRegLinkCheck && kRegLinkCheck < address + value;
        if (function == kRead && value >= 1 && value <= kMaxReadQuantity && address + value <= kRegisterCount &&
            (s.alsoLinkCheck || !takesLinkCheck))
            Schedule(After(now, s.delayMs),
                     Answer{ReadAnswer(m_slaveAddress, std::vector<uint16_t>(static_cast<size_t>(value), s.value)),
                            0.0,
                            {},
                            true});
    }

    // Drawn before the faults are looked at, so adding a fault does not shift the random delays of
    // later requests. Latency 2 with jitter 5 gives 0 to 7 ms, as negative results become 0.
    double latencyMs = m_latencyMs;
    if (m_jitterMs > 0)
        latencyMs =
            std::max(0.0, latencyMs + std::uniform_real_distribution<double>(-m_jitterMs, m_jitterMs)(m_random));
    bool lose = false;
    bool swap = false;
    std::vector<double> copies;
    std::vector<Answer> foreign;
    // Matching faults add up, and the last Late wins. Ignore drops everything gathered here, but
    // not the second devices' answers scheduled above.
    for (const Fault& f : m_faults) {
        if (!Matches(f.which, number, function, address, nth))
            continue;
        switch (f.kind) {
        case Kind::Ignore:
            return;
        case Kind::Lose:
            lose = true;
            break;
        case Kind::Swap:
            swap = true;
            break;
        case Kind::Late:
            latencyMs = f.ms;
            break;
        case Kind::Copy:
            copies.push_back(f.ms);
            break;
        case Kind::Foreign:
            foreign.push_back({ReadAnswer(m_slaveAddress, {f.value}), f.ms, {}, true});
            break;
        }
    }

    Answer answer;
    if (function == kRead) {
        if (value < 1 || value > kMaxReadQuantity) {
            answer.bytes = Exception(m_slaveAddress, function, kIllegalDataValue);
        } else if (address + value > kRegisterCount) {
            answer.bytes = Exception(m_slaveAddress, function, kIllegalDataAddress);
        } else {
            const auto first = m_registers.begin() + address;
            answer.bytes = ReadAnswer(m_slaveAddress, std::vector<uint16_t>(first, first + value));
        }
    } else if (!IsRegisterAddress(address)) {
        answer.bytes = Exception(m_slaveAddress, function, kIllegalDataAddress);
    } else {
        m_registers[static_cast<size_t>(address)] = static_cast<uint16_t>(value);
        m_writeLog.emplace_back(address, static_cast<uint16_t>(value));
        answer.bytes.assign(frame, frame + kRequestLength);
    }
    if (lose)
        return;

    // Followers count their delay from the end of this answer, not from the request.
    for (double ms : copies)
        answer.then.push_back({answer.bytes, ms, {}, true});
    for (Answer& a : foreign)
        answer.then.push_back(std::move(a));
    // The answer held by an earlier swap goes right behind this one, which completes the exchange.
    // If this one is swapped too, both wait for the next answer: A and B held, C sent, then B,
    // then A.
    if (m_held) {
        m_heldAnswer.afterMs = 0.0;
        answer.then.insert(answer.then.begin(), std::move(m_heldAnswer));
        m_held = false;
    }
    if (swap) {
        m_heldAnswer = std::move(answer);
        m_held = true;
        return;
    }
    Schedule(After(now, latencyMs), std::move(answer));
}

void FaultDrive::Schedule(Clock::time_point due, Answer answer)
{
    m_schedule.emplace(due, std::move(answer));
}

void FaultDrive::ReleaseDue(Clock::time_point now)
{
    while (!m_schedule.empty() && m_schedule.begin()->first <= now) {
        m_line.push_back(std::move(m_schedule.begin()->second));
        m_schedule.erase(m_schedule.begin());
    }
}

// Returns false only when the terminal takes no more for now, and Serve then polls for room. True
// means the line is empty or waits for the next byte's time.
bool FaultDrive::Transmit()
{
    while (!m_line.empty()) {
        Answer& front = m_line.front();
        if (m_linePos < front.bytes.size()) {
            if (m_pacingBaud > 0 && Clock::now() < NextByteTime())
                return true;
            if (m_linePos == 0)
                m_frontStartedAt = Clock::now();
            // Unpaced, the rest of the answer is offered at once; a short write just advances the
            // position.
            const size_t count = m_pacingBaud > 0 ? 1 : front.bytes.size() - m_linePos;
            const ssize_t n = ::write(m_master, front.bytes.data() + m_linePos, count);
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    return false;
                m_line.clear();  // the terminal is gone; nothing will be read
                m_linePos = 0;
                return true;
            }
            m_linePos += static_cast<size_t>(n);
            m_lastByteAt = Clock::now();
            continue;
        }
        Answer sent = std::move(front);
        m_line.pop_front();
        m_linePos = 0;
        const auto end = sent.bytes.empty() ? Clock::now() : m_lastByteAt;
        if (!sent.bytes.empty()) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_sends.push_back({std::chrono::duration<double, std::milli>(m_frontStartedAt - m_start).count(),
                               std::chrono::duration<double, std::milli>(end - m_start).count(), sent.extra});
        }
        // These go through the schedule, so Serve picks them up in its next round, at once if they
        // are already due.
        for (Answer& next : sent.then)
            Schedule(After(end, next.afterMs), std::move(next));
    }
    return true;
}
