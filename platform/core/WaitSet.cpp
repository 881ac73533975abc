/*
 * Waits with ppoll on a list of events and descriptors and returns the index of the first ready
 * one. Both public waits end in WaitUntil, which holds an absolute deadline so that its retries do
 * not lengthen the time-out. The two vectors grow together, so one index serves both.
 */
#include "platform/core/WaitSet.h"

#include "platform/core/Event.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>

int WaitSet::Add(Event& event)
{
    m_entries.push_back({&event, event.Fd(), POLLIN, true});
    m_revents.push_back(0);
    return static_cast<int>(m_entries.size()) - 1;
}

int WaitSet::AddFd(int fd, short events)
{
    m_entries.push_back({nullptr, fd, events, true});
    m_revents.push_back(0);
    return static_cast<int>(m_entries.size()) - 1;
}

short WaitSet::Revents(int index) const
{
    return index >= 0 && index < static_cast<int>(m_revents.size()) ? m_revents[index] : 0;
}

void WaitSet::Disable(int index)
{
    if (index >= 0 && index < static_cast<int>(m_entries.size()))
        m_entries[index].enabled = false;
}

int WaitSet::WaitAny(int timeoutMs)
{
    if (timeoutMs < 0)
        return WaitUntil(nullptr);
    return WaitAnyFor(std::chrono::milliseconds(timeoutMs));
}

int WaitSet::WaitAnyFor(std::chrono::microseconds timeout)
{
    // A negative time-out counts as 0 here, which polls once without blocking.
    const Clock::time_point deadline = Clock::now() + std::max(timeout, std::chrono::microseconds(0));
    return WaitUntil(&deadline);
}

int WaitSet::WaitUntil(const Clock::time_point* deadline)
{
    std::vector<pollfd> fds(m_entries.size());
    for (;;) {
        // poll ignores a negative descriptor, so a disabled entry keeps its index without being
        // watched.
        for (size_t i = 0; i < m_entries.size(); ++i)
            fds[i] = {m_entries[i].enabled ? m_entries[i].fd : -1, m_entries[i].events, 0};
        timespec left{};
        if (deadline) {
            // Worked out anew on each pass, since a signal or a lost claim may have used up part
            // of the time. With 1.5 s left this gives 1 s and 500000000 ns.
            const auto ns = std::max<int64_t>(
                0, std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - Clock::now()).count());
            left.tv_sec = static_cast<time_t>(ns / 1000000000);
            left.tv_nsec = static_cast<long>(ns % 1000000000);
        }
        int r = ::ppoll(fds.data(), fds.size(), deadline ? &left : nullptr, nullptr);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return kFailed;
        }
        if (r == 0)
            return kTimeout;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            m_revents[i] = fds[i].revents;
            if (!fds[i].revents)
                continue;
            if (m_entries[i].event) {
                if (m_entries[i].event->TryClaim())
                    return static_cast<int>(i);
                continue;  // taken by another waiter: look further, then wait again
            }
            return static_cast<int>(i);
        }
        // Reached when other waiters claimed the ready events first; without this check a zero
        // time-out could keep looping.
        if (deadline && Clock::now() >= *deadline)
            return kTimeout;
    }
}
