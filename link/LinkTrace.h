#pragma once
// Timestamps of the hand-offs of one exchange, for the latency benchmark: off
// unless a recorder is enabled, and then one relaxed atomic add per mark.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace LinkTrace {

enum class Point : uint8_t {
    Queue = 0,        // a read or write queued (marked by the caller)
    Send = 1,         // the worker hands the request to the port
    Written = 2,      // the request's last byte went to the device
    BytesIn = 3,      // the port's thread drained received bytes into the input buffer
    Announced = 4,    // WM_RX_DATA posted for the drain
    Taken = 5,        // the receive handling took the bytes (user-interface thread)
    BusFreed = 6,     // the bus-free flag set to 1
    WorkerAwake = 7,  // the poll worker returned from its wait
    kCount = 8
};

const char* Name(Point p);

struct Mark {
    Point point;
    int64_t ns;  // steady clock
};

namespace detail {
extern std::atomic<bool> g_bOn;
void Record(Point p);
}  // namespace detail

// Records up to `capacity` marks from now on, forgetting earlier ones.
void Enable(size_t capacity);
// Stops recording; the marks stay until Take or the next Enable.
void Disable();
// The marks recorded, in time order.
std::vector<Mark> Take();

inline void At(Point p)
{
    if (detail::g_bOn.load(std::memory_order_relaxed))
        detail::Record(p);
}

}  // namespace LinkTrace
