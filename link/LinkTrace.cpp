#include "link/LinkTrace.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace LinkTrace {

namespace detail {
std::atomic<bool> g_bOn{false};
}  // namespace detail

namespace {

// Point in the top byte, nanoseconds in the rest; 0 = slot not written.
std::unique_ptr<std::atomic<uint64_t>[]> g_slots;
size_t g_nCapacity = 0;
std::atomic<size_t> g_nNext{0};

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

const char* Name(Point p)
{
    switch (p) {
    case Point::Queue:
        return "queue";
    case Point::Send:
        return "send";
    case Point::Written:
        return "written";
    case Point::BytesIn:
        return "bytes in";
    case Point::Announced:
        return "announced";
    case Point::Taken:
        return "receive handling";
    case Point::BusFreed:
        return "bus freed";
    case Point::WorkerAwake:
        return "worker awake";
    default:
        return "?";
    }
}

void detail::Record(Point p)
{
    const uint64_t ns = static_cast<uint64_t>(NowNs()) & ((uint64_t{1} << 56) - 1);
    const size_t i = g_nNext.fetch_add(1, std::memory_order_relaxed);
    if (i >= g_nCapacity)
        return;
    g_slots[i].store((static_cast<uint64_t>(p) << 56) | ns, std::memory_order_release);
}

void Enable(size_t capacity)
{
    // Only while no mark can be recorded: the benchmark enables before it opens the port.
    detail::g_bOn.store(false);
    g_slots.reset(new std::atomic<uint64_t>[capacity]);
    for (size_t i = 0; i < capacity; ++i)
        g_slots[i].store(0, std::memory_order_relaxed);
    g_nCapacity = capacity;
    g_nNext.store(0);
    detail::g_bOn.store(true);
}

void Disable()
{
    detail::g_bOn.store(false);
}

std::vector<Mark> Take()
{
    std::vector<Mark> marks;
    const size_t n = std::min(g_nNext.load(), g_nCapacity);
    marks.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const uint64_t w = g_slots[i].load(std::memory_order_acquire);
        if (w == 0)
            continue;
        marks.push_back({static_cast<Point>(w >> 56), static_cast<int64_t>(w & ((uint64_t{1} << 56) - 1))});
    }
    g_nNext.store(0);
    // Slots are taken a little after the time is read: order by time.
    std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.ns < b.ns; });
    return marks;
}

}  // namespace LinkTrace
