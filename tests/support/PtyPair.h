#pragma once
// A pseudo-terminal pair for port tests: the test holds the master side and
// plays the drive; the port under test opens the slave by its path.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

class PtyPair {
public:
    PtyPair()
    {
        char name[128] = {};
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            ADD_FAILURE() << "openpty failed";
        m_path = name;
    }
    ~PtyPair()
    {
        CloseMaster();
        if (m_slave >= 0)
            ::close(m_slave);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return m_path; }
    // The test's own descriptor of the slave: the same terminal the port opens.
    int SlaveFd() const { return m_slave; }
    int MasterFd() const { return m_master; }

    void CloseMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    void Write(const std::vector<uint8_t>& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
            ASSERT_GT(n, 0) << "write to the master failed";
            done += static_cast<size_t>(n);
        }
    }

    // Reads until `count` bytes came or `timeoutMs` passed without any.
    std::vector<uint8_t> Read(size_t count, int timeoutMs = 3000)
    {
        std::vector<uint8_t> out;
        while (out.size() < count) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                break;
            uint8_t chunk[4096];
            ssize_t n = ::read(m_master, chunk, std::min(sizeof chunk, count - out.size()));
            if (n <= 0)
                break;
            out.insert(out.end(), chunk, chunk + n);
        }
        return out;
    }

    // Bytes waiting in the slave's input queue (not yet taken by the port).
    int SlaveInputQueued() const
    {
        int n = 0;
        ::ioctl(m_slave, FIONREAD, &n);
        return n;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
};

// Polls `done` until it holds or `timeoutMs` passed; for waits on other threads.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 3000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// CPU time the whole process used, in milliseconds.
inline double ProcessCpuMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

inline std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}
