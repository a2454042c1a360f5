// The monitors, read with EnumDisplayMonitors and kept until the display changes (under Wine
// every call is a round trip to its server). Windows' own screen coordinates are desktop
// pixels already: the primary monitor's top-left is their origin.

#include "platform/backends/win32/Win32Backend.h"

#include <algorithm>

namespace ondessa::platform::win32 {

namespace {

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    auto& found = *reinterpret_cast<std::vector<std::pair<Monitor, bool>>*>(data);
    MONITORINFO info {};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& area = info.rcMonitor;
        found.push_back({ Monitor { { area.left, area.top, area.right - area.left, area.bottom - area.top }, 0 },
            (info.dwFlags & MONITORINFOF_PRIMARY) != 0 });
    }
    return TRUE;
}

} // namespace

std::vector<Monitor> Win32Backend::readMonitors()
{
    std::vector<std::pair<Monitor, bool>> found;
    EnumDisplayMonitors(nullptr, nullptr, &addMonitor, reinterpret_cast<LPARAM>(&found));
    const auto primary = std::find_if(found.begin(), found.end(), [](const auto& entry) { return entry.second; });
    if (primary != found.end())
        std::rotate(found.begin(), primary, primary + 1);
    std::vector<Monitor> monitors;
    for (const auto& entry : found)
        if (!entry.first.bounds.isEmpty())
            monitors.push_back(entry.first);
    if (monitors.empty())
        monitors.push_back({ { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) }, 0 });
    return monitors;
}

std::vector<Monitor> Win32Backend::monitors() const
{
    if (m_monitors.empty())
        m_monitors = readMonitors();
    return m_monitors;
}

bool Win32Backend::followDisplayChange()
{
    std::vector<Monitor> now = readMonitors();
    const bool changed = now != m_monitors;
    m_monitors = std::move(now);
    return changed;
}

} // namespace ondessa::platform::win32
