#pragma once
// A pseudo-terminal whose slave side our link opens by path, while the test
// holds the master side: to read what the link sends and answer as it likes.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class PtyPeer {
public:
    PtyPeer()
    {
        int slave = -1;
        char name[256] = {};
        if (openpty(&m_master, &slave, name, nullptr, nullptr) == 0) {
            termios t{};
            tcgetattr(slave, &t);
            cfmakeraw(&t);
            tcsetattr(slave, TCSANOW, &t);
            m_slave = slave;  // kept open so the master never sees a hang-up between opens
            m_path = name;
        }
    }
    ~PtyPeer()
    {
        CloseMaster();
        if (m_slave >= 0)
            close(m_slave);
    }
    const std::string& Path() const { return m_path; }
    int Master() const { return m_master; }
    void CloseMaster()
    {
        if (m_master >= 0)
            close(m_master);
        m_master = -1;
    }

    // Bytes that arrive within `ms` (returns early once `want` bytes are there).
    std::vector<uint8_t> Read(int ms, size_t want = SIZE_MAX)
    {
        std::vector<uint8_t> out;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (out.size() < want) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                break;
            pollfd p{m_master, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0)
                break;
            uint8_t buf[512];
            ssize_t n = read(m_master, buf, sizeof buf);
            if (n <= 0)
                break;
            out.insert(out.end(), buf, buf + n);
        }
        return out;
    }
    void Write(const std::vector<uint8_t>& bytes) { (void)!write(m_master, bytes.data(), bytes.size()); }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
};
