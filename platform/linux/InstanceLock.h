#pragma once
// Tells whether another instance of the program is already running, through a lock file every
// running instance holds a shared flock() on: a newcomer's exclusive attempt fails while any
// instance lives. The kernel drops a dead process's lock, so a crash never leaves a stale one.
// The lock is held until this object is destroyed; keep it alive for the life of the process.
//
// (The namespace is `linuxos` because `linux` is a predefined macro in GNU C++ modes.)

#include <string>

namespace ondessa::platform::linuxos {

class InstanceLock {
public:
    // Uses $XDG_RUNTIME_DIR/vantor1.lock, falling back to /tmp/vantor1-<uid>.lock.
    InstanceLock();
    // Uses exactly `lockPath` (tests).
    explicit InstanceLock(std::string lockPath);
    // Counts instances within a scope only (a display: sessions on other displays are
    // others'), with the scope's name in the default file names.
    struct Scope {
        std::string name;
    };
    explicit InstanceLock(Scope scope);
    ~InstanceLock();

    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when another instance was already running. Either way this process is counted as
    // running from now on. Errors (no writable place for the file, a file that is not ours)
    // count as "no other instance". Call once; later calls repeat the first answer.
    bool claim();

private:
    int openLockFile(const std::string& path) const;

    std::string m_explicitPath;
    std::string m_scope;
    int m_descriptor = -1;
    bool m_claimed = false;
    bool m_anotherWasRunning = false;
};

} // namespace ondessa::platform::linuxos
