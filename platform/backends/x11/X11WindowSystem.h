#pragma once
// The X11 window system as tests, benchmarks and tools reach it: opened on a named display, with
// the hooks they need in neutral types, so none of them includes Xlib through us. The backend
// itself (X11Backend.h, Xlib and MIT-SHM) stays private to this folder.

#include "platform/backend/WindowSystem.h"
#include "platform/core/ProgramIdentity.h"
#include "platform/core/Result.h"

#include <memory>

namespace ondessa::platform::x11 {

class X11WindowSystem : public WindowSystem {
public:
    using NativeWindow = unsigned long; // an X window id, as Xlib's Window

    // Connects to `displayName`, or to $DISPLAY when it is null. `identity` names the windows,
    // the instance guard's selections and the messages.
    static Result<std::unique_ptr<X11WindowSystem>> open(const char* displayName, const ProgramIdentity& identity);

    // For tests and tools: the X window behind a handle (0 when unknown), whether presenting
    // goes through shared memory, sending pixels with XPutImage from now on as for a remote
    // display, and returning once the server has carried out everything sent so far.
    virtual NativeWindow nativeWindow(WindowHandle window) const = 0;
    virtual bool usesSharedMemory() const = 0;
    virtual void disableSharedMemory() = 0;
    virtual void synchronize() = 0;
};

} // namespace ondessa::platform::x11
