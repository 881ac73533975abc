#pragma once
// Counts every allocation of the program that includes it: the global
// operator new is replaced. Include it in exactly one file of a program (a
// test or a benchmark that checks what allocates).
#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> g_allocations{0};
inline std::atomic<long long> g_allocatedBytes{0};  // asked for in all, never less for a free

// Out of line, so that the compiler does not pair an inlined new with the free() below.
__attribute__((noinline)) void* operator new(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_allocatedBytes.fetch_add(static_cast<long long>(n), std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
