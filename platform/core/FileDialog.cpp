/*
 * Passes file requests to one replaceable handler shared by the process; the default answers as if
 * the user cancelled.
 */
#include "platform/core/FileDialog.h"

#include <mutex>

namespace {

std::string Cancel(FileDialogMode, const std::string&, const std::string&, const std::string&)
{
    // The empty path is the cancel answer.
    return {};
}

std::mutex g_lock;
FileDialogHandler g_handler = Cancel;

}  // namespace

std::string ShowFileDialog(FileDialogMode mode, const std::string& caption, const std::string& filter,
                           const std::string& suggested)
{
    FileDialogHandler handler;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // Copied under the lock and called outside it, so an open dialog does not block
        // SetFileDialogHandler.
        handler = g_handler;
    }
    return handler(mode, caption, filter, suggested);
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler)
{
    std::lock_guard<std::mutex> guard(g_lock);
    FileDialogHandler previous = std::move(g_handler);
    // Keeps g_handler callable when an empty handler is passed.
    g_handler = handler ? std::move(handler) : FileDialogHandler(Cancel);
    return previous;
}
