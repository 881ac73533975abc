#pragma once
// A clock for the link's tests: the scheduler, the worker and the simulated
// drive run on it while the test moves it by hand.
#include "platform/core/Clock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// Moves only when told to; a sleep advances it by the time slept and is recorded.
class FakeClock : public IClock {
public:
    int64_t Frequency() const override { return 1'000'000; }  // microseconds
    int64_t Now() const override { return m_nNow.load(); }
    void SleepMs(int ms) override
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_sleeps.push_back(ms);
        }
        AdvanceMs(ms);
        std::function<void()> during;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            during = m_duringSleep;
        }
        if (during)
            during();
    }

    void AdvanceMs(double ms) { m_nNow += static_cast<int64_t>(ms * 1000.0); }
    std::vector<int> Sleeps() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_sleeps;
    }
    // Runs inside each sleep, on the sleeping thread: what happens meanwhile.
    void DuringSleep(std::function<void()> action)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_duringSleep = std::move(action);
    }

private:
    std::atomic<int64_t> m_nNow{0};
    mutable std::mutex m_lock;
    std::vector<int> m_sleeps;
    std::function<void()> m_duringSleep;
};
