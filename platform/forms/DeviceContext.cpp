/*
 * Registers each context's address while it lives, so that the address can serve as a handle, and
 * supplies default copies that work on surface().
 */
#include "platform/forms/DeviceContext.h"

#include "platform/forms/Runtime.h"

#include <unordered_set>

namespace ondessa::forms {

namespace {
// One user-interface thread: no locking.
std::unordered_set<const void*>& liveContexts()
{
    static std::unordered_set<const void*> live;
    return live;
}
} // namespace

DeviceContext::DeviceContext() { liveContexts().insert(this); }
DeviceContext::~DeviceContext() { liveContexts().erase(this); }

bool DeviceContext::captureScreen(graphics::Rect area, graphics::Point at)
{
    return Runtime::current().windowSystem().captureScreen(surface(), area, at);
}

graphics::Rect DeviceContext::copyInto(DeviceContext& target, graphics::Rect area, graphics::Point at)
{
    return target.surface().copyFrom(surface(), area, at);
}

DeviceContext* DeviceContext::fromHandle(const void* handle)
{
    // The value is only looked up until it is known to be live; the entries were stored from
    // DeviceContext pointers, so the cast back is exact.
    if (!handle || !liveContexts().contains(handle))
        return nullptr;
    return static_cast<DeviceContext*>(const_cast<void*>(handle));
}

} // namespace ondessa::forms
