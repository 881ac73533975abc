#include "link/LinkState.h"

void LinkState::SetBusFree(int32_t v)
{
    m_nBusFree.store(v);
    if (v)
        Wake();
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
