#pragma once
// One saver per Wayland session: a lock (flock) on a file in $XDG_RUNTIME_DIR named after the
// program's instance name and the compositor's socket. The socket is keyed by its full path, so
// "wayland-1" and "/run/user/1000/wayland-1" are one display; the runtime folder is the user's
// own (mode 0700), so no other user can hold the lock; and the kernel lets go of it the moment
// the process ends, however it ended.

#include "platform/backend/InstanceGuard.h"

#include <string>

namespace ondessa::platform::wayland {

class WaylandInstanceGuard final : public InstanceGuard {
public:
    // `runtimeDirectory`: $XDG_RUNTIME_DIR (empty: no guard, every claim finds none running);
    // `displayName`: $WAYLAND_DISPLAY as given, a name in that folder or an absolute path.
    WaylandInstanceGuard(std::string runtimeDirectory, const std::string& displayName, const std::string& instanceName);
    ~WaylandInstanceGuard() override;
    WaylandInstanceGuard(const WaylandInstanceGuard&) = delete;
    WaylandInstanceGuard& operator=(const WaylandInstanceGuard&) = delete;

    bool claim() override;
    // The lock file's path; empty without a runtime folder.
    const std::string& lockPath() const { return m_path; }

private:
    std::string m_path;
    int m_descriptor = -1;
    bool m_claimed = false;
    bool m_anotherInstanceRunning = false;
};

} // namespace ondessa::platform::wayland
