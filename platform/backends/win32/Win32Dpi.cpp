/*
 * Settles how far the process is DPI aware and which DPI the program should reckon with for a
 * monitor. The request tries the strongest awareness first, then reads back what the system
 * granted. A monitor's DPI is derived from that granted level, not from the requested one, so the
 * request has to come before the first DPI is read. System calls are looked up at run time and
 * tested for null, with older calls as fallbacks.
 */
#include "platform/backends/win32/Win32Dpi.h"

#include "platform/backends/win32/Win32SystemFunction.h"

namespace ondessa::platform::win32 {

namespace {

// The values of the system's own enumerations and handles these calls take.
const HANDLE kPerMonitorAwareV2Context = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
constexpr int kProcessPerMonitorDpiAware = 2;
constexpr int kEffectiveDpi = 0;
constexpr int kAwarenessUnaware = 0;
constexpr int kAwarenessSystem = 1;
constexpr int kAwarenessPerMonitor = 2;

// Also turns away the 0 of a failed query and negative values, which become huge once cast to
// UINT.
bool plausible(UINT dpi)
{
    return dpi >= 24 && dpi <= 960;
}

// An unknown value gives nullopt, which sends grantedDpiAwareness on to its next source.
std::optional<DpiAwareness> awarenessOf(int value)
{
    switch (value) {
    case kAwarenessUnaware:
        return DpiAwareness::Unaware;
    case kAwarenessSystem:
        return DpiAwareness::System;
    case kAwarenessPerMonitor:
        return DpiAwareness::PerMonitor;
    default:
        return std::nullopt;
    }
}

// As the calling thread sees it: 96 when it is unaware.
MonitorDpi systemDpi()
{
    using GetDpiForSystem = UINT(WINAPI*)();
    if (auto getDpi = systemFunction<GetDpiForSystem>(L"user32.dll", "GetDpiForSystem"))
        if (const UINT dpi = getDpi(); plausible(dpi))
            return { float(dpi), float(dpi) };
    MonitorDpi dpi;
    if (HDC screen = GetDC(nullptr)) {
        const int x = GetDeviceCaps(screen, LOGPIXELSX);
        const int y = GetDeviceCaps(screen, LOGPIXELSY);
        if (plausible(UINT(x)) && plausible(UINT(y)))
            dpi = { float(x), float(y) };
        ReleaseDC(nullptr, screen);
    }
    // Still the default MonitorDpi when neither source gave a plausible value.
    return dpi;
}

// Gives nullopt for a null monitor, a missing or failed call or an implausible value; dpiUnder
// then falls back to the system DPI.
std::optional<MonitorDpi> effectiveDpi(HMONITOR monitor)
{
    using GetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    auto getDpi = systemFunction<GetDpiForMonitor>(L"shcore.dll", "GetDpiForMonitor");
    UINT x = 0, y = 0;
    if (!monitor || !getDpi || FAILED(getDpi(monitor, kEffectiveDpi, &x, &y)) || !plausible(x) || !plausible(y))
        return std::nullopt;
    return MonitorDpi { float(x), float(y) };
}

} // namespace

DpiAwareness requestPerMonitorDpiAwareness()
{
    const auto askPerMonitorV2 = [] {
        using SetContext = BOOL(WINAPI*)(HANDLE);
        auto setContext = systemFunction<SetContext>(L"user32.dll", "SetProcessDpiAwarenessContext");
        return setContext && setContext(kPerMonitorAwareV2Context);
    };
    const auto askPerMonitor = [] {
        using SetAwareness = HRESULT(WINAPI*)(int);
        auto setAwareness = systemFunction<SetAwareness>(L"shcore.dll", "SetProcessDpiAwareness");
        return setAwareness && SUCCEEDED(setAwareness(kProcessPerMonitorDpiAware));
    };
    const auto askSystem = [] {
        using SetAware = BOOL(WINAPI*)();
        auto setAware = systemFunction<SetAware>(L"user32.dll", "SetProcessDPIAware");
        return setAware && setAware();
    };
    // Each request is made only if the one before it was missing or refused, because a process's
    // awareness can be set only once. It must also happen before the process creates its first
    // window.
    if (!askPerMonitorV2() && !askPerMonitor())
        askSystem();
    // A compatibility override or a manifest may have decided otherwise, even where a call said yes.
    return grantedDpiAwareness();
}

// Asks the newest interface first: the calling thread's context, then the process's awareness,
// then the plain yes or no of the oldest call.
DpiAwareness grantedDpiAwareness()
{
    using GetThreadContext = HANDLE(WINAPI*)();
    using GetAwareness = int(WINAPI*)(HANDLE);
    using ContextsEqual = BOOL(WINAPI*)(HANDLE, HANDLE);
    auto getContext = systemFunction<GetThreadContext>(L"user32.dll", "GetThreadDpiAwarenessContext");
    auto getAwareness = systemFunction<GetAwareness>(L"user32.dll", "GetAwarenessFromDpiAwarenessContext");
    if (getContext && getAwareness) {
        const HANDLE context = getContext();
        if (const auto awareness = awarenessOf(getAwareness(context))) {
            auto equal = systemFunction<ContextsEqual>(L"user32.dll", "AreDpiAwarenessContextsEqual");
            // GetAwarenessFromDpiAwarenessContext reports V2 as plain per-monitor, so only
            // comparing the contexts tells the two apart.
            if (*awareness == DpiAwareness::PerMonitor && equal && equal(context, kPerMonitorAwareV2Context))
                return DpiAwareness::PerMonitorV2;
            return *awareness;
        }
    }
    using GetProcessAwareness = HRESULT(WINAPI*)(HANDLE, int*);
    if (auto getProcessAwareness = systemFunction<GetProcessAwareness>(L"shcore.dll", "GetProcessDpiAwareness")) {
        int value = -1;
        if (SUCCEEDED(getProcessAwareness(nullptr, &value)))
            if (const auto awareness = awarenessOf(value))
                return *awareness;
    }
    using IsAware = BOOL(WINAPI*)();
    // This call cannot tell system from per-monitor awareness, so a yes counts as System, the
    // lower of the two.
    if (auto isAware = systemFunction<IsAware>(L"user32.dll", "IsProcessDPIAware"))
        return isAware() ? DpiAwareness::System : DpiAwareness::Unaware;
    return DpiAwareness::Unaware;
}

// With a monitor at 144 and the system at 120, Unaware gives 96, System gives 120 and both
// per-monitor levels give 144, or 120 when the monitor's DPI is not known.
MonitorDpi dpiUnder(DpiAwareness granted, std::optional<MonitorDpi> monitor, MonitorDpi system)
{
    switch (granted) {
    case DpiAwareness::Unaware:
        return {}; // the system scales everything from 96
    case DpiAwareness::System:
        return system; // and scales monitors of another DPI from it
    case DpiAwareness::PerMonitor:
    case DpiAwareness::PerMonitorV2:
        break;
    }
    return monitor.value_or(system);
}

MonitorDpi dpiOfMonitor(HMONITOR monitor)
{
    const DpiAwareness granted = grantedDpiAwareness();
    if (granted == DpiAwareness::Unaware)
        return dpiUnder(granted, std::nullopt, {});
    const bool perMonitor = granted == DpiAwareness::PerMonitor || granted == DpiAwareness::PerMonitorV2;
    // The monitor is queried only under per-monitor awareness, since dpiUnder ignores its value
    // otherwise.
    return dpiUnder(granted, perMonitor ? effectiveDpi(monitor) : std::nullopt, systemDpi());
}

} // namespace ondessa::platform::win32
