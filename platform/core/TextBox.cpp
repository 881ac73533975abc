/*
 * Hands long texts to one replaceable handler shared by the process, with standard error as the
 * default output.
 */
#include "platform/core/TextBox.h"

#include <cstdio>
#include <mutex>

namespace {

void WriteToStderr(const std::string& text, const std::string& caption)
{
    // Without a caption the heading line is left out.
    if (caption.empty())
        std::fprintf(stderr, "%s\n", text.c_str());
    else
        std::fprintf(stderr, "%s:\n%s\n", caption.c_str(), text.c_str());
}

std::mutex g_lock;
TextBoxHandler g_handler = WriteToStderr;

}  // namespace

void ShowTextBox(const std::string& text, const std::string& caption)
{
    TextBoxHandler handler;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // Taking a copy frees the lock before the handler runs, which may last until the user
        // closes the box.
        handler = g_handler;
    }
    handler(text, caption);
}

TextBoxHandler SetTextBoxHandler(TextBoxHandler handler)
{
    std::lock_guard<std::mutex> guard(g_lock);
    TextBoxHandler previous = std::move(g_handler);
    // An empty handler would throw when called, so the default returns instead.
    g_handler = handler ? std::move(handler) : TextBoxHandler(WriteToStderr);
    return previous;
}
