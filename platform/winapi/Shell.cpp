// The shell's document launcher, over the backend's opener.

#include "platform/winapi/WinApi.h"

#include "platform/forms/Runtime.h"

namespace ondessa::winapi {

HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int showCommand)
{
    if (!file)
        return 2; // nothing to open
    // A missing verb means the default action, which is opening.
    return forms::Runtime::current().services().openDocument(owner, verb ? verb : "open", file, parameters ? parameters : "",
        directory ? directory : "", showCommand);
}

} // namespace ondessa::winapi
