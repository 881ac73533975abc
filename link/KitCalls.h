#pragma once
// The threading kit's calls that can fail, as results: the kit raises KitError
// when the kernel refuses an eventfd or a thread, and the link takes that
// refusal here, at the call, as a null event or a false start with its errno.
#include "platform/core/Event.h"
#include "platform/core/Thread.h"

#include <functional>
#include <memory>

namespace KitCalls {

// A new event, or null when none can be had; the errno then goes to `error`.
std::unique_ptr<Event> NewEvent(int& error, Event::Reset mode = Event::Reset::Auto);

// Starts `body` on `thread`; false when it cannot start, the errno then in `error`.
bool StartThread(Thread& thread, std::function<void()> body, int& error);

}  // namespace KitCalls
