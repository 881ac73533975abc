#include "link/LinkState.h"

#include "link/LinkTrace.h"
#include "link/ModbusFrames.h"

namespace {

// serial (24 bits) | sends (8) | function (8) | address (8) | value (16)
uint64_t Pack(const InFlightRequest& r)
{
    const uint64_t sends = static_cast<uint64_t>(r.sends < 0 ? 0 : (r.sends > 255 ? 255 : r.sends));
    return (static_cast<uint64_t>(r.serial & 0xFFFFFFu) << 40) | (sends << 32) |
           (static_cast<uint64_t>(r.function & 0xFF) << 24) | (static_cast<uint64_t>(r.address & 0xFF) << 16) |
           static_cast<uint64_t>(r.value & 0xFFFF);
}

InFlightRequest Unpack(uint64_t w)
{
    InFlightRequest r;
    r.serial = static_cast<uint32_t>(w >> 40);
    r.sends = static_cast<int>((w >> 32) & 0xFF);
    r.function = static_cast<int>((w >> 24) & 0xFF);
    r.address = static_cast<int>((w >> 16) & 0xFF);
    r.value = static_cast<int>(w & 0xFFFF);
    return r;
}

}  // namespace

void InFlightRequest::Frame(uint8_t out[8]) const
{
    out[0] = kSlaveAddress;
    out[1] = static_cast<uint8_t>(function);
    out[2] = 0;
    out[3] = static_cast<uint8_t>(address);
    out[4] = static_cast<uint8_t>((value >> 8) & 0xFF);
    out[5] = static_cast<uint8_t>(value & 0xFF);
    const uint16_t crc = CalcCrc16(out, 6);
    out[6] = static_cast<uint8_t>(crc & 0xFF);
    out[7] = static_cast<uint8_t>(crc >> 8);
}

InFlightRequest LinkState::Request() const
{
    return Unpack(m_request.load());
}

void LinkState::SetRequest(const InFlightRequest& r)
{
    m_request.store(Pack(r));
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
    ForgetDriveValues();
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
