#include "platform/backends/win32/Win32Dpi.h"

namespace ondessa::platform::win32 {

namespace {

template<typename Function>
Function lookUp(const wchar_t* library, const char* name)
{
    HMODULE module = GetModuleHandleW(library);
    if (!module)
        module = LoadLibraryW(library); // kept loaded: the process uses it until it ends
    if (!module)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The values of the system's own enumerations and handles these calls take.
const HANDLE kPerMonitorAwareV2Context = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
constexpr int kProcessPerMonitorDpiAware = 2;
constexpr int kEffectiveDpi = 0;

bool plausible(UINT dpi)
{
    return dpi >= 24 && dpi <= 960;
}

} // namespace

DpiAwareness requestPerMonitorDpiAwareness()
{
    using SetContext = BOOL(WINAPI*)(HANDLE);
    if (auto setContext = lookUp<SetContext>(L"user32.dll", "SetProcessDpiAwarenessContext"))
        if (setContext(kPerMonitorAwareV2Context))
            return DpiAwareness::PerMonitorV2;
    using SetAwareness = HRESULT(WINAPI*)(int);
    if (auto setAwareness = lookUp<SetAwareness>(L"shcore.dll", "SetProcessDpiAwareness"))
        if (SUCCEEDED(setAwareness(kProcessPerMonitorDpiAware)))
            return DpiAwareness::PerMonitor;
    using SetAware = BOOL(WINAPI*)();
    if (auto setAware = lookUp<SetAware>(L"user32.dll", "SetProcessDPIAware"))
        if (setAware())
            return DpiAwareness::System;
    return DpiAwareness::Unaware;
}

MonitorDpi dpiOfMonitor(HMONITOR monitor)
{
    using GetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    if (auto getDpi = lookUp<GetDpiForMonitor>(L"shcore.dll", "GetDpiForMonitor")) {
        UINT x = 0, y = 0;
        if (monitor && SUCCEEDED(getDpi(monitor, kEffectiveDpi, &x, &y)) && plausible(x) && plausible(y))
            return { float(x), float(y) };
    }
    MonitorDpi dpi;
    if (HDC screen = GetDC(nullptr)) {
        const int x = GetDeviceCaps(screen, LOGPIXELSX);
        const int y = GetDeviceCaps(screen, LOGPIXELSY);
        if (plausible(UINT(x)) && plausible(UINT(y)))
            dpi = { float(x), float(y) };
        ReleaseDC(nullptr, screen);
    }
    return dpi;
}

} // namespace ondessa::platform::win32
