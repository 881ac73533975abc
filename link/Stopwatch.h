#pragma once
#include "platform/core/Clock.h"

#include <cstdint>

// Times the request in flight on the clock's high-resolution counter.
class CStopwatch {
public:
    explicit CStopwatch(IClock& clock);
    virtual ~CStopwatch() = default;
    virtual void Start();
    virtual double ElapsedMs() const;

private:
    IClock& m_clock;
    int64_t m_nFrequency;
    int64_t m_nStart;
};
