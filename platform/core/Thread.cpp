/*
 * Runs a body on a std::thread; a new start first lets go of the previous thread through Join.
 */
#include "platform/core/Thread.h"

#include "platform/core/Event.h"

#include <pthread.h>
#include <string>
#include <system_error>

void Thread::Start(std::function<void()> body)
{
    // Assigning to a std::thread that is still joinable would call std::terminate.
    Join();
    try {
        m_thread = std::thread(std::move(body));
    } catch (const std::system_error& e) {
        throw KitError("thread", e.code().value());
    }
}

void Thread::Join()
{
    if (!m_thread.joinable())
        return;
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();  // the body is ending its own owner; it cannot wait for itself
    else
        m_thread.join();
}

void Thread::NameCurrent(const char* name)
{
    // Linux takes 16 bytes with the terminating null and refuses a longer name outright.
    const std::string kept = std::string(name).substr(0, 15);
    pthread_setname_np(pthread_self(), kept.c_str());
}
