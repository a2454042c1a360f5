// The screen: the primary monitor's size and DPI and every monitor, read once and kept until
// the system says they changed (WM_DISPLAYCHANGE, WM_DPICHANGED, WM_SETTINGCHANGE for the
// work area or the metrics). The runtime asks for them on every twips conversion, several
// times a frame, and under Wine every read is a round trip to its server. Windows' own
// screen coordinates are desktop pixels already: the primary monitor's top-left is their origin,
// so a new primary moves them all (Win32PrimaryOrigin says by how much).

#include "platform/backends/win32/Win32Backend.h"

#include "platform/backends/win32/Win32Dpi.h"

#include <algorithm>

#ifndef SPI_SETLOGICALDPIOVERRIDE
#define SPI_SETLOGICALDPIOVERRIDE 0x009F
#endif

namespace ondessa::platform::win32 {

namespace {

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    auto& found = *reinterpret_cast<std::vector<std::pair<NamedMonitor, bool>>*>(data);
    MONITORINFOEXW info {};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& area = info.rcMonitor;
        found.push_back({ NamedMonitor { info.szDevice, { area.left, area.top, area.right - area.left, area.bottom - area.top } },
            (info.dwFlags & MONITORINFOF_PRIMARY) != 0 });
    }
    return TRUE;
}

} // namespace

Win32Backend::Display Win32Backend::readDisplay() const
{
    ++m_displayReads;
    Display display;
    // The primary monitor: the saver covers it and the dialog's place is measured from it.
    display.metrics.pixels = { GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
    const MonitorDpi dpi = dpiOfMonitor(MonitorFromPoint(POINT { 0, 0 }, MONITOR_DEFAULTTOPRIMARY));
    display.metrics.dotsPerInchX = dpi.x;
    display.metrics.dotsPerInchY = dpi.y;

    std::vector<std::pair<NamedMonitor, bool>> found;
    EnumDisplayMonitors(nullptr, nullptr, &addMonitor, reinterpret_cast<LPARAM>(&found));
    const auto primary = std::find_if(found.begin(), found.end(), [](const auto& entry) { return entry.second; });
    if (primary != found.end())
        std::rotate(found.begin(), primary, primary + 1);
    for (const auto& entry : found)
        if (!entry.first.bounds.isEmpty()) {
            display.monitors.push_back({ entry.first.bounds, 0 });
            display.named.push_back(entry.first);
        }
    if (display.monitors.empty())
        display.monitors.push_back({ { 0, 0, display.metrics.pixels.width, display.metrics.pixels.height }, 0 });
    return display;
}

const Win32Backend::Display& Win32Backend::display() const
{
    if (!m_display)
        m_display = readDisplay();
    return *m_display;
}

ScreenMetrics Win32Backend::screenMetrics() const
{
    return display().metrics;
}

std::vector<Monitor> Win32Backend::monitors() const
{
    return display().monitors;
}

bool Win32Backend::changesDisplay(UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_DISPLAYCHANGE:
    case WM_DPICHANGED:
        return true;
    case WM_SETTINGCHANGE:
        return wParam == SPI_SETWORKAREA || wParam == SPI_SETNONCLIENTMETRICS || wParam == SPI_SETLOGICALDPIOVERRIDE;
    default:
        return false;
    }
}

bool Win32Backend::followDisplayChange()
{
    if (!m_display) {
        display(); // never read: nobody holds values to compare with
        return false;
    }
    Display now = readDisplay();
    now.metrics.origin = primaryOriginAfter(m_display->metrics.origin, m_display->named, now.named);
    const bool changed = now != *m_display;
    m_display = std::move(now);
    return changed;
}

} // namespace ondessa::platform::win32
