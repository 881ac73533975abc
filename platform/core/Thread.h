#pragma once
// A thread owned by its object: the destructor joins it, so nothing the body
// uses can go away while it runs.
#include <functional>
#include <thread>

class Thread {
public:
    Thread() = default;
    ~Thread() { Join(); }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts `body`; a thread still held is joined first. Throws KitError on failure.
    void Start(std::function<void()> body);
    // Waits for the body to end; no effect when nothing runs.
    void Join();
    bool Joinable() const { return m_thread.joinable(); }
    bool IsCurrent() const { return m_thread.get_id() == std::this_thread::get_id(); }
    // Names the calling thread as tools (top -H, a debugger) show it; at
    // most 15 characters are kept.
    static void NameCurrent(const char* name);

private:
    std::thread m_thread;
};
