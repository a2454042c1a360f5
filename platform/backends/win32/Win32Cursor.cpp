// The pointer's visibility through the system's own display count.

#include "platform/backends/win32/Win32Backend.h"

namespace ondessa::platform::win32 {

void Win32Backend::setCursorVisible(bool visible)
{
    // The runtime calls this when its count crosses zero; the system's count follows it by
    // one step each way, and the destructor gives back a step still taken.
    if (visible != m_cursorHidden)
        return;
    m_cursorHidden = !visible;
    ShowCursor(visible ? TRUE : FALSE);
    POINT pointer {};
    if (GetCursorPos(&pointer) && handleOf(WindowFromPoint(pointer)) != kNoWindow)
        SetCursor(visible ? LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)) : nullptr);
}

} // namespace ondessa::platform::win32
