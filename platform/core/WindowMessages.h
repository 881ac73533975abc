#pragma once
// Window handles and posted messages. A handle is an integer id (0 = none);
// posting works from any thread and is delivered, in order, on the thread that
// owns the window. The sink is what the link posts through; the Qt layer gives
// the real one, tests a recording one.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

using WindowHandle = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;

constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_REG_VALUE = WM_USER + 100;     // value notice and link notice
constexpr uint32_t WM_RX_DATA = WM_USER + 104;       // bytes arrived at the current port
constexpr uint32_t WM_LINK_EVENT = WM_USER + 105;    // the worker's link events, to the main window
constexpr uint32_t WM_LINK_DELIVER = WM_USER + 106;  // values the line proved, and the link's events, to its owner

struct PostedMessage {
    WindowHandle window;
    uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const PostedMessage&) const = default;
};

class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    // Queues the message for `window`; false when there is no such window.
    virtual bool Post(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam) = 0;
};

// Keeps every message posted to a non-zero handle, in order; thread-safe. Serves
// tests, and programs without windows as their message queue.
class RecordingSink : public IMessageSink {
public:
    bool Post(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam) override;

    // Takes the oldest message, waiting up to timeoutMs (< 0: forever); false on time-out.
    bool Take(PostedMessage& out, int timeoutMs);
    std::vector<PostedMessage> Messages() const;  // not yet taken
    size_t Count() const;
    void Clear();
    // Drops every message of this kind not yet taken.
    void Remove(uint32_t message);

private:
    mutable std::mutex m_lock;
    std::condition_variable m_posted;
    std::deque<PostedMessage> m_queue;
};
