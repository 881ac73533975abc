#pragma once
// Time as the link sees it: a high-resolution counter and a sleep, behind an
// interface so that tests can run the scheduler on a clock they move by hand.
#include <cstdint>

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
