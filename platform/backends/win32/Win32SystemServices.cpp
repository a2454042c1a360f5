#include "platform/backends/win32/Win32SystemServices.h"

#include "platform/backends/win32/Win32Ansi.h"

#include <shellapi.h>

namespace ondessa::platform::win32 {

Win32SystemServices::Win32SystemServices(const Win32Backend& windows)
    : m_windows(windows)
{
    // The shell may hand an address to extensions that need COM on this thread.
    m_comInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
}

Win32SystemServices::~Win32SystemServices()
{
    if (m_comInitialized)
        CoUninitialize();
}

TextRenderer& Win32SystemServices::textRenderer()
{
    return m_text;
}

const RegistryView& Win32SystemServices::registry() const
{
    return m_registry;
}

int Win32SystemServices::openDocument(WindowHandle owner, std::string_view verb, std::string_view file,
    std::string_view parameters, std::string_view directory, int showCommand)
{
    const std::string ansiVerb = ansiFromUtf8(verb);
    const std::string ansiFile = ansiFromUtf8(file);
    const std::string ansiParameters = ansiFromUtf8(parameters);
    const std::string ansiDirectory = ansiFromUtf8(directory);
    // Any message the shell shows belongs to the calling window.
    const HINSTANCE result = ShellExecuteA(m_windows.hwndOf(owner), ansiVerb.c_str(), ansiFile.c_str(),
        ansiParameters.c_str(), ansiDirectory.c_str(), showCommand);
    return int(reinterpret_cast<INT_PTR>(result));
}

} // namespace ondessa::platform::win32
