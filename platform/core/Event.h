#pragma once
// A kernel-backed event (eventfd) that can be waited on alone or, through
// WaitSet, together with other events and raw file descriptors.
#include <cstdint>
#include <stdexcept>
#include <string>

// Raised when an event or a thread cannot be created; carries errno.
class KitError : public std::runtime_error {
public:
    KitError(const std::string& what, int code)
        : std::runtime_error(what + " (error " + std::to_string(code) + ")"), m_nCode(code)
    {
    }
    int Code() const { return m_nCode; }

private:
    int m_nCode;
};

class Event {
public:
    enum class Reset { Auto, Manual };

    // Starts clear. Throws KitError when the kernel refuses an eventfd.
    explicit Event(Reset mode = Reset::Auto);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void ResetEvent();
    bool IsManualReset() const { return m_mode == Reset::Manual; }

    // Waits until signalled; returns false on time-out. timeoutMs < 0 waits forever.
    // An auto-reset event is cleared by the wait that returns it.
    bool Wait(int timeoutMs = -1);

    // For WaitSet: the descriptor that polls readable while signalled, and the
    // claim made after poll() reported it (consumes an auto-reset signal; false
    // when another waiter took it first).
    int Fd() const { return m_fd; }
    bool TryClaim();

private:
    int m_fd;
    Reset m_mode;
};
