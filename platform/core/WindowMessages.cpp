/*
 * Keeps posted messages in a queue under one mutex: Post appends, Take removes the oldest and can
 * block until one arrives. The other methods copy, count or drop what is still queued.
 */
#include "platform/core/WindowMessages.h"

#include <chrono>

bool RecordingSink::Post(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (window == 0)
        return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_queue.push_back({window, message, wParam, lParam});
    }
    // Notified after the lock is released, so a woken taker does not run straight into it.
    m_posted.notify_all();
    return true;
}

bool RecordingSink::Take(PostedMessage& out, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_lock);
    auto ready = [this] { return !m_queue.empty(); };
    // The predicate is checked under the lock, so a waiter that wakes to an empty queue goes back
    // to waiting.
    if (timeoutMs < 0)
        m_posted.wait(lock, ready);
    else if (!m_posted.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready))
        return false;
    out = m_queue.front();
    m_queue.pop_front();
    return true;
}

std::vector<PostedMessage> RecordingSink::Messages() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return {m_queue.begin(), m_queue.end()};
}

size_t RecordingSink::Count() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_queue.size();
}

void RecordingSink::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue.clear();
}

void RecordingSink::Remove(uint32_t message)
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::erase_if(m_queue, [message](const PostedMessage& m) { return m.message == message; });
}
