/*
 * Implements the real clock on the standard steady clock and the fake clock's sleep, which returns
 * without waiting.
 */
#include "platform/core/Clock.h"

#include <chrono>
#include <thread>

int64_t SteadyClock::Now() const
{
    // The starting point is arbitrary, so use differences between counts, not single values.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteadyClock::SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

SteadyClock& SteadyClock::Instance()
{
    static SteadyClock clock;
    return clock;
}

void FakeClock::SleepMs(int ms)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_sleeps.push_back(ms);
    }
    // Time moves first, so the action below already sees the clock after the sleep.
    AdvanceMs(ms);
    std::function<void()> during;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Copied so that it runs unlocked and may itself call Sleeps() or DuringSleep().
        during = m_duringSleep;
    }
    if (during)
        during();
}

std::vector<int> FakeClock::Sleeps() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_sleeps;
}
