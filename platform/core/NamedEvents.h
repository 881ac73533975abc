#pragma once
// An in-process registry of named events. An event lives as long as some
// holder keeps it; its name is free again once the last holder lets go.
#include "platform/core/Event.h"

#include <memory>
#include <string>

namespace NamedEvents {

// Creates the event `name`, or returns the existing one; `existed` tells which.
std::shared_ptr<Event> Create(const std::string& name, Event::Reset mode, bool& existed);

// The existing event `name`, or null when no holder keeps one of that name.
std::shared_ptr<Event> Open(const std::string& name);

}  // namespace NamedEvents
