#pragma once
// Finds out whether another instance of the program is running where this one would show
// itself, and marks this one as running for as long as the process lives. What "where" means
// belongs to the window system (an X display, a compositor session, a Windows session), so each
// window system holds its own.

namespace ondessa::platform {

class InstanceGuard {
public:
    virtual ~InstanceGuard() = default;
    // Claims this process's place among running instances; true when another instance was
    // already running. Later calls answer the same without asking again.
    virtual bool claim() = 0;
};

} // namespace ondessa::platform
