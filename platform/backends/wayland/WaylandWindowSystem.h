#pragma once
// The Wayland window system as the platform factory and tests reach it: opened on a compositor's
// socket. The backend itself (WaylandBackend.h and the
// protocols' generated headers) stays private to this folder.

#include "platform/backend/WindowSystem.h"
#include "platform/core/ProgramIdentity.h"
#include "platform/core/Result.h"

#include <memory>

namespace ondessa::platform::wayland {

class WaylandWindowSystem : public WindowSystem {
public:
    // Connects to `socketName`, or to $WAYLAND_DISPLAY when it is null. `identity` names the
    // windows, the instance lock and the messages.
    static Result<std::unique_ptr<WaylandWindowSystem>> open(const char* socketName, const ProgramIdentity& identity);
};

} // namespace ondessa::platform::wayland
