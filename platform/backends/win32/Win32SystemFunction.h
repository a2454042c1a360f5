#pragma once
// A system function looked up at run time: the program imports nothing that not every Windows
// it runs on has, and uses what newer ones add where they have it.

#include <windows.h>

namespace ondessa::platform::win32 {

// `name` in `library` as a `Function` pointer; null where that Windows lacks it. The library is
// loaded when it is not already, and stays loaded: the process uses it until it ends.
template<typename Function>
Function systemFunction(const wchar_t* library, const char* name)
{
    HMODULE module = GetModuleHandleW(library);
    if (!module)
        module = LoadLibraryW(library);
    if (!module)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

} // namespace ondessa::platform::win32
