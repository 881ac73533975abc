/*
 * Maps names to weak pointers under one lock, so the registry finds events without keeping them
 * alive.
 */
#include "platform/core/NamedEvents.h"

#include <map>
#include <mutex>

namespace {

std::mutex& RegistryLock()
{
    // Built on first use, so initialisers of other static objects can call in.
    static std::mutex lock;
    return lock;
}

std::map<std::string, std::weak_ptr<Event>>& Registry()
{
    static std::map<std::string, std::weak_ptr<Event>> registry;
    return registry;
}

}  // namespace

namespace NamedEvents {

std::shared_ptr<Event> Create(const std::string& name, Event::Reset mode, bool& existed)
{
    std::lock_guard<std::mutex> guard(RegistryLock());
    // A new name gets an empty slot, which fails lock() just like an expired one.
    auto& slot = Registry()[name];
    if (auto event = slot.lock()) {
        existed = true;
        // An existing event keeps its own reset mode; the mode argument is ignored.
        return event;
    }
    existed = false;
    auto event = std::make_shared<Event>(mode);
    slot = event;
    return event;
}

std::shared_ptr<Event> Open(const std::string& name)
{
    std::lock_guard<std::mutex> guard(RegistryLock());
    auto it = Registry().find(name);
    if (it == Registry().end())
        return nullptr;
    auto event = it->second.lock();
    // The last holder has gone, so the stale name is dropped.
    if (!event)
        Registry().erase(it);
    return event;
}

}  // namespace NamedEvents
