/*
 * Holds the setters and the wake-up behind the words the link's threads share: single words are
 * atomics, while the request in flight is copied whole under its own mutex. Setters that can let
 * the poll worker go on end in Wake(), which raises a counter. The worker reads that counter
 * before it looks at the state, then waits for it to move.
 */
#include "link/LinkState.h"

#include "link/LinkTrace.h"
#include "link/ModbusFrames.h"

void InFlightRequest::Frame(uint8_t out[8]) const
{
    out[0] = static_cast<uint8_t>(slave);
    out[1] = static_cast<uint8_t>(function);
    out[2] = 0;
    out[3] = static_cast<uint8_t>(address);
    out[4] = static_cast<uint8_t>((value >> 8) & 0xFF);
    out[5] = static_cast<uint8_t>(value & 0xFF);
    const uint16_t crc = CalcCrc16(out, 6);
    // The CRC goes out low byte first, unlike the value: 1000 (0x03E8) is sent as 03 E8, but a CRC
    // of 0x1234 as 34 12.
    out[6] = static_cast<uint8_t>(crc & 0xFF);
    out[7] = static_cast<uint8_t>(crc >> 8);
}

void LinkState::SetSlaveAddress(int address)
{
    if (address >= kMinSlave && address <= kMaxSlave)
        m_nSlave.store(address);
}

InFlightRequest LinkState::Request() const
{
    std::lock_guard<std::mutex> guard(m_requestLock);
    return m_request;
}

void LinkState::SetRequest(const InFlightRequest& r)
{
    std::lock_guard<std::mutex> guard(m_requestLock);
    m_request = r;
}

bool LinkState::TakeStaleAnswer()
{
    int32_t n = m_nStale.load();
    // A failed exchange reloads n, so the loop retries with the current count and cannot take it
    // below 0.
    while (n > 0) {
        if (m_nStale.compare_exchange_weak(n, n - 1)) {
            if (n == 1)
                Wake();
            return true;
        }
    }
    return false;
}

void LinkState::SetAnswerTimeoutMs(double ms)
{
    m_dTimeoutMs.store(ms > 0 ? ms : LinkPolicy::kAnswerTimeoutMs);
    // Dropped with the old setting, since AnswerTimeoutMs() returns the larger of the two and
    // would keep hiding a shorter new one.
    m_dAdaptedMs.store(0.0);
}

double LinkState::AnswerTimeoutMs() const
{
    const double set = m_dTimeoutMs.load();
    const double adapted = m_dAdaptedMs.load();
    return adapted > set ? adapted : set;
}

void LinkState::RequestGiveUp(GiveUpReason why, int value)
{
    int32_t none = 0;
    if (m_nGiveUp.compare_exchange_strong(none, static_cast<int32_t>(why))) {
        m_nGiveUpValue.store(value);
        Wake();
    }
}

void LinkState::SetStaleAnswers(int32_t v)
{
    // The worker waits only for the count to run out (its quiet period); every
    // completed answer sets the count, mostly from 0 to 0, and a wake-up for
    // that would get the worker up once more per exchange for nothing.
    const int32_t before = m_nStale.exchange(v);
    if (before > 0 && v <= 0)
        Wake();
}

void LinkState::SetBusFree(int32_t v)
{
    m_nBusFree.store(v);
    if (v) {
        LinkTrace::At(LinkTrace::Point::BusFreed);
        Wake();
    }
}

void LinkState::SetPollRun(int32_t v)
{
    m_nPollRun.store(v);
    Wake();
}

void LinkState::Reset()
{
    m_nInFlight.store(0);
    m_nLink.store(0);
    m_nPollRun.store(0);
    m_nGathered.store(0);
    m_nStale.store(0);
    m_bWroteOff.store(false);
    m_nGiveUp.store(0);
    m_dAdaptedMs.store(0.0);
    m_bBurstOpen.store(false);
    m_bBurstFull.store(false);
    ForgetDriveValues();
    // Comes last because it wakes the worker, which then finds the words above already cleared.
    SetBusFree(1);
}

void LinkState::Wake()
{
    {
        std::lock_guard<std::mutex> guard(m_wakeLock);
        ++m_nWakes;
    }
    m_wake.notify_all();
}

uint64_t LinkState::WakeCount()
{
    std::lock_guard<std::mutex> guard(m_wakeLock);
    return m_nWakes;
}
