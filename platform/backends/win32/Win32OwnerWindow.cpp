/*
 * Vets a window handle in steps from cheap to costly and refuses at the first that fails; the last
 * walks the desktop's windows, with the callback answering through a Search on the caller's stack.
 */
#include "platform/backends/win32/Win32OwnerWindow.h"

namespace ondessa::platform::win32 {

namespace {

struct Search {
    HWND window;
    bool found;
};

BOOL CALLBACK compareWindow(HWND candidate, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    if (candidate != search->window)
        return TRUE;
    search->found = true;
    // Stopping early makes EnumWindows itself return FALSE, so the answer has to be read from
    // found.
    return FALSE;
}

} // namespace

bool isAnotherProgramsWindow(HWND window)
{
    if (!window || !IsWindow(window))
        return false;
    DWORD process = 0;
    if (!GetWindowThreadProcessId(window, &process) || process == GetCurrentProcessId())
        return false;
    DWORD ownSession = 0;
    DWORD itsSession = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &ownSession) || !ProcessIdToSessionId(process, &itsSession)
        || ownSession != itsSession)
        return false;
    // EnumWindows lists exactly the top-level windows of this thread's desktop.
    Search search { window, false };
    EnumWindows(&compareWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace ondessa::platform::win32
