/*
 * Routes colour requests to one process-wide handler, guarded by a mutex and cancelling by
 * default.
 */
#include "platform/core/ColorDialog.h"

#include <mutex>

namespace {

constexpr int kCancel = 2;

int Cancel(COLORREF, COLORREF&)
{
    return kCancel;
}

std::mutex g_lock;
ColorDialogHandler g_handler = Cancel;

}  // namespace

int ShowColorDialog(COLORREF initial, COLORREF& chosen)
{
    ColorDialogHandler handler;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // Copied so that the lock is not held while a modal dialog is open.
        handler = g_handler;
    }
    return handler(initial, chosen);
}

ColorDialogHandler SetColorDialogHandler(ColorDialogHandler handler)
{
    std::lock_guard<std::mutex> guard(g_lock);
    ColorDialogHandler previous = std::move(g_handler);
    // Calling an empty std::function would throw, so Cancel takes its place.
    g_handler = handler ? std::move(handler) : ColorDialogHandler(Cancel);
    return previous;
}
