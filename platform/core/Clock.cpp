/*
 * Reads std::chrono::steady_clock as nanosecond counts and sleeps the calling thread.
 */
#include "platform/core/Clock.h"

#include <chrono>
#include <thread>

int64_t SteadyClock::Now() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteadyClock::SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

SteadyClock& SteadyClock::Instance()
{
    // Initialised once, on the first call, even when several threads race to it.
    static SteadyClock clock;
    return clock;
}
