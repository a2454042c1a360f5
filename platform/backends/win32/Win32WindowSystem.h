#pragma once
// The Windows window system as tests reach it, with the hooks they need in neutral types, so
// none of them includes <windows.h> through us. The backend itself (Win32Backend.h) stays
// private to this folder.

#include "platform/backend/WindowSystem.h"
#include "platform/core/ProgramIdentity.h"
#include "platform/core/Result.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace ondessa::platform::win32 {

class Win32WindowSystem : public WindowSystem {
public:
    using NativeWindow = std::uintptr_t; // an HWND's value

    // Asks for per-monitor DPI awareness and registers the window class `identity` names.
    static Result<std::unique_ptr<Win32WindowSystem>> open(const ProgramIdentity& identity);

    // The system window behind a handle (0 when unknown), for the services' owner windows and
    // for tests.
    virtual NativeWindow nativeWindow(WindowHandle window) const = 0;
    // For tests: the event a system message turns into (nothing when the program has no use
    // for it). `message`, `wParam` and `lParam` are a window message's UINT, WPARAM and LPARAM.
    virtual std::optional<Event> translate(WindowHandle window, unsigned message, std::uintptr_t wParam,
        std::intptr_t lParam) const = 0;
    // For tests: whether `store` (made by this window system) keeps its pixels in a DIB
    // section's own memory, so GDI reads them without a copy.
    virtual bool livesInDibSection(const WindowBackingStore& store) const = 0;
    // For tests: how many times the screen's size, DPI and monitors have been read from the
    // system. They are kept until the system says the display changed.
    virtual int displayReads() const = 0;
};

} // namespace ondessa::platform::win32
