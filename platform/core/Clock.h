#pragma once
// Time as the link sees it: a high-resolution counter and a sleep, behind an
// interface so that tests can run the scheduler on a clock they move by hand.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class IClock {
public:
    virtual ~IClock() = default;
    virtual int64_t Frequency() const = 0;  // counts per second
    virtual int64_t Now() const = 0;        // current count
    virtual void SleepMs(int ms) = 0;
};

// std::chrono::steady_clock in nanoseconds.
class SteadyClock : public IClock {
public:
    int64_t Frequency() const override { return 1'000'000'000; }
    int64_t Now() const override;
    void SleepMs(int ms) override;

    static SteadyClock& Instance();
};

// Moves only when told to; a sleep advances it by the time slept and is recorded.
class FakeClock : public IClock {
public:
    int64_t Frequency() const override { return 1'000'000; }  // microseconds
    int64_t Now() const override { return m_nNow.load(); }
    void SleepMs(int ms) override;

    void AdvanceMs(double ms) { m_nNow += static_cast<int64_t>(ms * 1000.0); }
    std::vector<int> Sleeps() const;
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
