#pragma once
// A named pipe with a writer behind it, for the tests of what a parameter
// file may be. The writer never blocks: it waits for a reader to open the
// pipe (an open that would wait for it), then hands it `text` and closes.
// A reader that refuses the pipe unopened leaves the writer waiting until it
// is stopped; the destructor stops it and joins its thread.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class CFifoFeeder {
public:
    CFifoFeeder(std::string path, std::string text) : m_path(std::move(path)), m_text(std::move(text))
    {
        m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
        if (m_made)
            m_thread = std::thread([this] { Feed(); });
    }
    ~CFifoFeeder() { Stop(); }
    CFifoFeeder(const CFifoFeeder&) = delete;
    CFifoFeeder& operator=(const CFifoFeeder&) = delete;

    bool Made() const { return m_made; }
    // Whether a reader opened the pipe.
    bool Opened() const { return m_opened; }

    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void Feed()
    {
        // A reader that closes early gives EPIPE here, not a signal to the test.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        while (!m_stop) {
            // Without a reader this fails with ENXIO at once.
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_opened = true;
                ::fcntl(fd, F_SETFL, 0);
                for (size_t done = 0; done < m_text.size();) {
                    const ssize_t n = ::write(fd, m_text.data() + done, m_text.size() - done);
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0)
                        break;
                    done += static_cast<size_t>(n);
                }
                ::close(fd);
                return;
            }
            if (errno != ENXIO)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string m_path;
    std::string m_text;
    bool m_made = false;
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
