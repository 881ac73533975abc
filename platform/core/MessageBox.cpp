/*
 * Sends message boxes to one replaceable handler shared by the process, which prints to standard
 * error until another is installed.
 */
#include "platform/core/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace {

int WriteToStderr(const std::string& text, const std::string& caption, unsigned)
{
    if (caption.empty())
        std::fprintf(stderr, "%s\n", text.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    // Nobody can press a button here, so callers get the OK answer at once.
    return IDOK;
}

std::mutex g_lock;
MessageBoxHandler g_handler = WriteToStderr;

}  // namespace

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // The call below runs on this copy without the lock, so a handler may show another box or
        // replace itself.
        handler = g_handler;
    }
    return handler(text, caption, flags);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard<std::mutex> guard(g_lock);
    MessageBoxHandler previous = std::move(g_handler);
    g_handler = handler ? std::move(handler) : MessageBoxHandler(WriteToStderr);
    return previous;
}
