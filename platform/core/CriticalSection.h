/*
 * Wraps a mutex with Enter and Leave, and a Guard that pairs them over a scope. A thread must not
 * enter twice, since std::mutex is not recursive.
 */
#pragma once
#include <mutex>

class CriticalSection {
public:
    void Enter() { m_mutex.lock(); }
    void Leave() { m_mutex.unlock(); }

    class Guard {
    public:
        explicit Guard(CriticalSection& cs) : m_cs(cs) { m_cs.Enter(); }
        ~Guard() { m_cs.Leave(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        CriticalSection& m_cs;
    };

private:
    std::mutex m_mutex;
};
