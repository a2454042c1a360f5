// MsgBox as the system's own message box.

#include "platform/backends/win32/Win32Backend.h"

#include "platform/backends/win32/Win32Ansi.h"

namespace ondessa::platform::win32 {

std::optional<int> Win32Backend::showMessageBox(WindowHandle owner, std::string_view prompt, std::string_view title)
{
    const std::string ansiPrompt = ansiFromUtf8(prompt);
    const std::string ansiTitle = ansiFromUtf8(title);
    const HWND ownerWindow = hwndOf(owner);
    // MessageBoxA runs its own loop. The owner is disabled meanwhile and repaints itself from
    // its surface (see WM_PAINT); what arrives for the runtime waits in our queue.
    UINT style = MB_OK | MB_APPLMODAL;
    if (!ownerWindow)
        style |= MB_SETFOREGROUND; // nothing of ours is on the screen to come to the front with
    const int answer = MessageBoxA(ownerWindow, ansiPrompt.c_str(), ansiTitle.c_str(), style);
    if (answer == 0)
        return std::nullopt; // the system could not show it: the runtime draws its own
    return answer;
}

} // namespace ondessa::platform::win32
