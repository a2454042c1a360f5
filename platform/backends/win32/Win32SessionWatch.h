#pragma once
// Asks the system to tell a window when the console display goes off or comes back and when
// the session is locked, unlocked, disconnected or connected again, and reads those messages as
// the frame pacer's pauses. Both registrations are looked up at run time (user32's and
// wtsapi32's), so the program imports nothing more; where either is missing the window hears
// nothing of it and keeps painting.

#include "platform/backends/win32/Win32FramePacer.h"

#include <windows.h>

#include <optional>

namespace ondessa::platform::win32 {

class Win32SessionWatch {
public:
    explicit Win32SessionWatch(HWND window);
    ~Win32SessionWatch();
    Win32SessionWatch(const Win32SessionWatch&) = delete;
    Win32SessionWatch& operator=(const Win32SessionWatch&) = delete;

    struct PauseChange {
        Win32FramePacer::PauseReason reason;
        bool paused;
    };
    // What a window message says of painting; nothing for any other message.
    static std::optional<PauseChange> pauseChangeOf(UINT message, WPARAM wParam, LPARAM lParam);

private:
    HWND m_window = nullptr;
    void* m_powerNotification = nullptr;
    HMODULE m_wtsapi = nullptr;
    bool m_sessionRegistered = false;
};

} // namespace ondessa::platform::win32
