/*
 * Catches the kit's KitError at the call and hands its code back through error, which keeps its
 * old value when the call succeeds.
 */
#include "link/KitCalls.h"

namespace KitCalls {

std::unique_ptr<Event> NewEvent(int& error, Event::Reset mode)
{
    try {
        return std::make_unique<Event>(mode);
    } catch (const KitError& e) {
        error = e.Code();
        return nullptr;
    }
}

bool StartThread(Thread& thread, std::function<void()> body, int& error)
{
    try {
        thread.Start(std::move(body));
    } catch (const KitError& e) {
        error = e.Code();
        return false;
    }
    return true;
}

}  // namespace KitCalls
