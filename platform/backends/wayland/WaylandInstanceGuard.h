#pragma once
// One saver per Wayland session: a lock (flock) on a file beside the compositor's socket, named
// after the program's instance name and the socket's full path. The place depends on the socket
// alone, so savers started with the runtime folder set, unset or pointing elsewhere all meet at
// the same file; "wayland-1" and "/run/user/1000/wayland-1" are one display; and the kernel lets
// go of the lock the moment the process ends, however it ended.
//
// Whatever stands at that path must be a regular file of our own that we can open without
// following a link; where it is not (a symbolic link, a directory, a file we may not open or
// another user's) or the file cannot be made, the guard cannot tell whether another saver runs
// and answers that one does, saying why in one line on stderr: never two savers at once.

#include "platform/backend/InstanceGuard.h"

#include <string>

namespace ondessa::platform::wayland {

class WaylandInstanceGuard final : public InstanceGuard {
public:
    // `runtimeDirectory`: $XDG_RUNTIME_DIR (empty where it is unset); `displayName`:
    // $WAYLAND_DISPLAY as given, a name in that folder or an absolute path. Messages start
    // with `programName`.
    WaylandInstanceGuard(const std::string& runtimeDirectory, const std::string& displayName, const std::string& instanceName,
        std::string programName);
    ~WaylandInstanceGuard() override;
    WaylandInstanceGuard(const WaylandInstanceGuard&) = delete;
    WaylandInstanceGuard& operator=(const WaylandInstanceGuard&) = delete;

    bool claim() override;
    // The lock file's path; empty where the socket's place is unknown (a relative name
    // without a runtime folder).
    const std::string& lockPath() const { return m_path; }

private:
    // The reason the lock file cannot be trusted; empty once it is open as ours.
    std::string openLockFile();

    std::string m_path;
    std::string m_programName;
    int m_descriptor = -1;
    bool m_claimed = false;
    bool m_anotherInstanceRunning = false;
};

} // namespace ondessa::platform::wayland
