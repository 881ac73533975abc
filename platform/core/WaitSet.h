#pragma once
// Wait for any of a list of events and raw file descriptors, in list order of
// priority, with an optional time-out: the analogue of a waitable collection.
#include <chrono>
#include <vector>

class Event;

class WaitSet {
public:
    static constexpr int kTimeout = -1;
    static constexpr int kFailed = -2;

    // Returns the index of the added entry.
    int Add(Event& event);
    // A raw descriptor, ready when poll() reports any of `events` (or an error/hang-up).
    int AddFd(int fd, short events);

    // Index of the first ready entry, kTimeout or kFailed. timeoutMs < 0 waits forever.
    // A ready auto-reset event is cleared by the wait that returns it.
    int WaitAny(int timeoutMs = -1);
    // The same with a time-out finer than a millisecond.
    int WaitAnyFor(std::chrono::microseconds timeout);

    // The poll() result bits of a descriptor entry from the last WaitAny.
    short Revents(int index) const;

    // Stop watching a descriptor entry (after a hang-up) without renumbering.
    void Disable(int index);

private:
    using Clock = std::chrono::steady_clock;
    // Null: no deadline.
    int WaitUntil(const Clock::time_point* deadline);

    struct Entry {
        Event* event;
        int fd;
        short events;
        bool enabled;
    };
    std::vector<Entry> m_entries;
    std::vector<short> m_revents;
};
