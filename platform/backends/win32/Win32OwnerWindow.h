#pragma once
// The window a dialog may be owned by: Screen Saver Settings names its own in "/c:HWND".

#include <windows.h>

namespace ondessa::platform::win32 {

// Whether `window` is a live top-level window of another process of this session, on this
// desktop. A stale handle, zero, garbage, a child window, one of ours or another desktop's is not.
bool isAnotherProgramsWindow(HWND window);

} // namespace ondessa::platform::win32
