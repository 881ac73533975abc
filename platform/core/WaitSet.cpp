/*
 * Waits on a list of descriptors with poll(), where an entry made from an Event must also be
 * claimed before it counts as ready. Entries and their last result bits sit in two parallel
 * vectors that grow together. The index given out on adding therefore serves for disabling, for
 * reading the bits and as the wait's return value.
 */
#include "platform/core/WaitSet.h"

#include "platform/core/Event.h"

#include <cerrno>
#include <chrono>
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
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    std::vector<pollfd> fds(m_entries.size());
    for (;;) {
        // poll() skips negative descriptors, so a disabled entry keeps its slot and the indexes
        // still match.
        for (size_t i = 0; i < m_entries.size(); ++i)
            fds[i] = {m_entries[i].enabled ? m_entries[i].fd : -1, m_entries[i].events, 0};
        int wait = timeoutMs;
        if (timeoutMs >= 0) {
            // Worked out anew each round, so an interrupted poll() or a lost claim does not
            // restart the time: 100 ms with 30 gone waits 70.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        int r = ::poll(fds.data(), fds.size(), wait);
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
        // Reached when every ready event was claimed elsewhere; a time-out of 0 thus gets one
        // round.
        if (timeoutMs >= 0 && Clock::now() >= deadline)
            return kTimeout;
    }
}
