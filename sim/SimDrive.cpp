/*
 * Answers Modbus requests from a register table whose monitor words come from a motor model.
 * Handle checks the CRC and the address and takes the lock; Process then decodes the request and
 * goes through ReadRangeLocked or RequestWriteLocked. The model has no thread of its own: a read
 * that touches a monitor register first runs the steps missed so far and copies the outputs into
 * the table. Methods ending in Locked expect the caller to hold m_lock; the constructor calls one
 * without it, as no other thread can have the object yet.
 */
#include "sim/SimDrive.h"

#include "link/ModbusFrames.h"
#include "sim/PairEncoding.h"

#include <cstdlib>

namespace {

constexpr uint8_t kExcIllegalFunction = 1;
constexpr uint8_t kExcIllegalAddress = 2;
constexpr uint8_t kExcIllegalValue = 3;

constexpr int kPairFirst[2] = {kRegPosCmdFirst, kRegRealPosFirst};

// Modbus sends addresses and values high byte first: the bytes 0x01 0x2C give 300.
int Be16(const uint8_t* p)
{
    return (p[0] << 8) | p[1];
}

// The CRC goes low byte first, unlike the other words of a frame. In that order the CRC over a
// whole frame, its own two bytes included, is 0, which is what the checks below test.
void AppendCrc(std::vector<uint8_t>& frame)
{
    uint16_t crc = CalcCrc16(frame.data(), static_cast<uint16_t>(frame.size()));
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
}

bool InRange(int address, int start, int quantity)
{
    return address >= start && address < start + quantity;
}

}  // namespace

SimDrive::SimDrive(IClock& clock) : m_clock(clock), m_origin(clock.Now()), m_regs(DefaultRegisters())
{
    // Settled and published once here, so that the monitor words agree with the default settings
    // before the first read.
    m_model.Settle(0, MotorSettings::FromRegisters(m_regs));
    PublishOutputsLocked();
}

bool SimDrive::IsAddressedToUs(const uint8_t* frame, size_t length) const
{
    // The length is tested first: the frame may be too short to index, and above 0xFFFF the cast
    // would cut the length.
    return length >= 4 && length <= 0xFFFF && frame[0] == Address() &&
           CalcCrc16(frame, static_cast<uint16_t>(length)) == 0;
}

std::vector<uint8_t> SimDrive::ExceptionAnswer(uint8_t function, uint8_t code) const
{
    std::vector<uint8_t> a{Address(), static_cast<uint8_t>(function | 0x80), code};
    AppendCrc(a);
    return a;
}

std::vector<uint8_t> SimDrive::Handle(const uint8_t* frame, size_t length)
{
    if (length < 4 || length > 0xFFFF || CalcCrc16(frame, static_cast<uint16_t>(length)) != 0)
        return {};
    const bool broadcast = frame[0] == 0;
    if (frame[0] != Address() && !broadcast)
        return {};
    // Broadcasts count too. The counters are atomic, so reading them never waits for the lock.
    ++m_requests;
    if (length == 8 && frame[1] == kFuncReadHolding && (frame[2] << 8 | frame[3]) == kRegRunStatus)
        ++m_statusReads;
    // Held for the whole request, so other threads see a write of several registers completely or
    // not at all.
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<uint8_t> answer = Process(frame, length, broadcast);
    // A broadcast has been carried out by now; only its answer is dropped, whether normal or an
    // exception.
    if (broadcast)
        return {};
    return answer;
}

std::vector<uint8_t> SimDrive::Process(const uint8_t* f, size_t length, bool broadcast)
{
    const uint8_t function = f[1];
    switch (function) {
    case kFuncReadHolding: {
        if (length != 8)
            return ExceptionAnswer(function, kExcIllegalValue);
        const int start = Be16(f + 2);
        const int quantity = Be16(f + 4);
        if (quantity < 1 || quantity > kMaxQuantity)
            return ExceptionAnswer(function, kExcIllegalValue);
        // The sum is made in int, so a start near 65535 cannot wrap round to a valid address.
        if (start + quantity - 1 > kRegLast)
            return ExceptionAnswer(function, kExcIllegalAddress);
        if (broadcast)  // a read has no meaning without an answer
            return {};
        std::vector<int16_t> words = ReadRangeLocked(start, quantity);
        // The byte count fits its single byte, since the quantity is at most 125, which gives 250.
        std::vector<uint8_t> a{Address(), static_cast<uint8_t>(function), static_cast<uint8_t>(quantity * 2)};
        for (int16_t w : words) {
            a.push_back(static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8));
            a.push_back(static_cast<uint8_t>(static_cast<uint16_t>(w) & 0xFF));
        }
        AppendCrc(a);
        return a;
    }
    case kFuncWriteSingle: {
        if (length != 8)
            return ExceptionAnswer(function, kExcIllegalValue);
        const int address = Be16(f + 2);
        if (address > kRegLast)
            return ExceptionAnswer(function, kExcIllegalAddress);
        RequestWriteLocked(address, static_cast<int16_t>(Be16(f + 4)));
        // A single write is confirmed by repeating the request, so its CRC is still right.
        return std::vector<uint8_t>(f, f + 8);
    }
    case kFuncWriteMultiple: {
        // Seven bytes come before the data and two CRC bytes after it; this test also makes f[6]
        // safe to read.
        if (length < 9)
            return ExceptionAnswer(function, kExcIllegalValue);
        const int start = Be16(f + 2);
        const int quantity = Be16(f + 4);
        const int byteCount = f[6];
        // The three sizes must agree: two registers need a byte count of 4 and a frame of 13
        // bytes.
        if (quantity < 1 || quantity > kMaxQuantity || byteCount != quantity * 2 ||
            length != 9 + static_cast<size_t>(byteCount))
            return ExceptionAnswer(function, kExcIllegalValue);
        if (start + quantity - 1 > kRegLast)
            return ExceptionAnswer(function, kExcIllegalAddress);
        // Reached only after every check has passed, so a refused request changes no register.
        for (int k = 0; k < quantity; ++k)
            RequestWriteLocked(start + k, static_cast<int16_t>(Be16(f + 7 + 2 * k)));
        std::vector<uint8_t> a(f, f + 6);
        a[0] = Address();
        AppendCrc(a);
        return a;
    }
    default:
        return ExceptionAnswer(function, kExcIllegalFunction);
    }
}

int16_t SimDrive::Register(int address) const
{
    if (address < 0 || address > kRegLast)
        return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    // Takes the same path as a one-word request, so reading half of a position pair here also sets
    // or uses up its latch.
    return ReadRangeLocked(address, 1)[0];
}

void SimDrive::SetRegister(int address, int16_t value)
{
    if (address < 0 || address > kRegLast)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    // Neither logged nor counted: WriteLog and WriteCount show only what requests wrote.
    WriteLocked(address, value);
}

uint64_t SimDrive::RequestCount() const
{
    return m_requests.load();
}

uint64_t SimDrive::StatusReadCount() const
{
    return m_statusReads.load();
}

uint64_t SimDrive::WriteCount() const
{
    return m_writes.load();
}

uint64_t SimDrive::ModelSteps() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_steps;
}

void SimDrive::SetMotorEnabled(bool enabled)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const int word = m_regs[kRegRunStatus];
    // Written through WriteLocked so that the run bit and m_bMotorEnabled change together.
    WriteLocked(kRegRunStatus, static_cast<int16_t>(enabled ? word | kRunStatusRunning : word & ~kRunStatusRunning));
}

void SimDrive::SetFaultBits(int bits)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The bits set before go, or a fault once shown could never clear.
    m_regs[kRegRunStatus] = static_cast<int16_t>(m_regs[kRegRunStatus] & ~m_nFaultBits);
    // PublishOutputsLocked puts the new bits into the status word, now and at each later publish.
    m_nFaultBits = bits;
    PublishOutputsLocked();
}

bool SimDrive::MotorEnabled() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bMotorEnabled;
}

std::vector<SimDrive::LoggedWrite> SimDrive::WriteLog() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_writeLog;
}

void SimDrive::RequestWriteLocked(int address, int16_t value)
{
    // Logged before the write, while the register still has its old word. A write to the link
    // check register is logged and counted too, although WriteLocked leaves that register as it
    // is. The address must already be in range.
    m_writeLog.push_back({address, value, m_regs[static_cast<size_t>(address)]});
    WriteLocked(address, value);
    ++m_writes;
}

void SimDrive::WriteLocked(int address, int16_t value)
{
    if (address == kRegLinkCheck)
        return;  // fixed
    if (address == kRegRunStatus) {
        m_bMotorEnabled = (value & kRunStatusRunning) != 0;
    }
    // A value written to a register that PublishOutputsLocked fills lasts only until the next
    // publish.
    m_regs[address] = value;
}

std::vector<int16_t> SimDrive::ReadRangeLocked(int start, int quantity) const
{
    const int64_t now = m_clock.Now();
    // The latch time in clock counts: a clock of 1,000,000,000 counts a second gives 100,000,000
    // for 100 ms.
    const int64_t latchSpan = m_clock.Frequency() * kPairLatchMs / 1000;

    // The other half of a pair read alone just before: answer from the same sample.
    if (quantity == 1) {
        for (int p = 0; p < 2; ++p) {
            // A latch serves one read and is then released, so a client polling one word gets
            // fresh samples. Without the latch, the two halves could come from different moments
            // and join to a position the motor never had.
            PairLatch& latch = m_latches[p];
            if (latch.held && latch.pendingAddress == start && now - latch.at <= latchSpan) {
                latch.held = false;
                RegisterPair words = SplitPair(latch.value);
                return {start == kPairFirst[p] ? words.hi : words.lo};
            }
        }
    }

    // Reads of plain settings skip the model, so they cost no steps.
    bool monitor = false;
    for (int a = start; a < start + quantity; ++a)
        monitor = monitor || IsSimMonitorRegister(a) || a == kRegRunStatus;
    if (monitor) {
        AdvanceLocked();
        PublishOutputsLocked();
        for (int p = 0; p < 2; ++p) {
            const int hi = kPairFirst[p];
            const bool hiIn = InRange(hi, start, quantity);
            const bool loIn = InRange(hi + 1, start, quantity);
            PairLatch& latch = m_latches[p];
            // Exactly one half was in the range, so the other is kept for a follow-up read. A read
            // of the first word alone leaves hi + 1 pending.
            if (hiIn != loIn) {
                latch.held = true;
                latch.pendingAddress = hiIn ? hi + 1 : hi;
                latch.value = JoinPair(m_regs[hi], m_regs[hi + 1]);
                latch.at = now;
            } else if (hiIn) {
                // Both halves went out together, so an older latch must not answer a later single
                // read.
                latch.held = false;
            }
        }
    }
    std::vector<int16_t> words(m_regs.begin() + start, m_regs.begin() + start + quantity);
    return words;
}

void SimDrive::AdvanceLocked() const
{
    // The target is counted from the start, not from the last read, so rounding never adds up. At
    // 1,000,000,000 counts a second, 2,500,000,000 counts give two and a half times kStepHz.
    const int64_t elapsed = m_clock.Now() - m_origin;
    const int64_t freq = m_clock.Frequency();
    if (elapsed <= 0 || freq <= 0)
        return;
    // Split to keep the product in range for any uptime.
    const int64_t target = elapsed / freq * MotorModel::kStepHz + elapsed % freq * MotorModel::kStepHz / freq;
    int64_t current = m_model.StepIndex();
    if (target <= current)
        return;
    if (!m_bMotorEnabled)
        return;  // the motor stands; it catches up (settled) when enabled again
    // Read once for all missed steps: a setting written since the last advance acts on the whole
    // gap, including the time before the write.
    const MotorSettings settings = MotorSettings::FromRegisters(m_regs);
    // After ten idle seconds the model is settled at second nine and only the last second is
    // stepped, which bounds the time a read holds the lock.
    if (target - current > kMaxCatchUpSteps) {
        current = target - kMaxCatchUpSteps;
        m_model.Settle(current, settings);
    }
    m_steps += static_cast<uint64_t>(target - current);
    for (; current < target; ++current)
        m_model.Step(settings);
}

void SimDrive::PublishOutputsLocked() const
{
    const MotorOutputs o = m_model.Outputs(MotorSettings::FromRegisters(m_regs));
    RegisterPair cmd = SplitPair(o.posCmd);
    RegisterPair pos = SplitPair(o.realPos);
    m_regs[kRegPosCmdFirst] = cmd.hi;
    m_regs[kRegPosCmdSecond] = cmd.lo;
    m_regs[kRegRealPosFirst] = pos.hi;
    m_regs[kRegRealPosSecond] = pos.lo;
    m_regs[kRegPosError] = static_cast<int16_t>(o.posError);
    m_regs[kRegVelCmd] = static_cast<int16_t>(o.velCmd);
    m_regs[kRegRealVel] = static_cast<int16_t>(o.realVel);
    m_regs[kRegVelError] = static_cast<int16_t>(o.velError);
    m_regs[kRegTorqueCurrentCmd] = static_cast<int16_t>(o.currentCmd);
    m_regs[kRegRealTorqueCurrent] = static_cast<int16_t>(o.realCurrent);
    m_regs[kRegTestData1] = static_cast<int16_t>(o.test1);
    m_regs[kRegTestData2] = static_cast<int16_t>(o.test2);

    // Compares the full position error, not the 16-bit word stored above, which may have been cut.
    const bool posErrorFault = std::abs(o.posError) > m_regs[kRegPosErrorSetting];
    // Pos Error is worked out anew each time, so it clears once the error is back within the
    // setting. The injected bits are added after the clearing, and the other bits, such as the run
    // bit, stay.
    int status = (m_regs[kRegRunStatus] & ~kRunStatusPosError) | m_nFaultBits;
    if (posErrorFault)
        status |= kRunStatusPosError;
    m_regs[kRegRunStatus] = static_cast<int16_t>(status);
}
