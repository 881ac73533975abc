/*
 * Builds an event on an eventfd counter, where nonzero means signalled. Set adds to it, ResetEvent
 * drains it, and Wait polls the descriptor, then calls TryClaim to take the signal.
 */
#include "platform/core/Event.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// Non-blocking, so reading a clear event fails at once instead of hanging ResetEvent or TryClaim.
Event::Event(Reset mode) : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), m_mode(mode)
{
    if (m_fd < 0)
        throw KitError("eventfd", errno);
}

Event::~Event()
{
    ::close(m_fd);
}

void Event::Set()
{
    // The counter saturates at "signalled": several Sets before a wait are one signal.
    uint64_t one = 1;
    ssize_t r;
    do {
        r = ::write(m_fd, &one, sizeof one);
    } while (r < 0 && errno == EINTR);
}

void Event::ResetEvent()
{
    uint64_t value;
    ssize_t r;
    do {
        r = ::read(m_fd, &value, sizeof value);
    } while (r < 0 && errno == EINTR);
}

bool Event::TryClaim()
{
    // A manual-reset event is only looked at, never read, so it stays signalled for other waiters.
    if (m_mode == Reset::Manual) {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
    }
    uint64_t value;
    ssize_t r;
    do {
        r = ::read(m_fd, &value, sizeof value);
    } while (r < 0 && errno == EINTR);
    // A read returns the whole count and zeroes it: after three Sets, one claim succeeds and the
    // next fails.
    return r == sizeof value;
}

bool Event::Wait(int timeoutMs)
{
    for (;;) {
        pollfd p{m_fd, POLLIN, 0};
        int r = ::poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        if (TryClaim())
            return true;
        // Another waiter claimed the signal; only an unbounded wait may retry safely.
        if (timeoutMs >= 0)
            return false;
    }
}
