#pragma once
// Dots per inch on Windows. Without per-monitor awareness the system scales the program's
// windows as bitmaps and reports 96 on every monitor; the program wants real pixels, so it asks
// for awareness at start-up. Windows without the newer calls gets the older ones; a refusal
// (already set, or by policy) is not fatal. The calls are looked up at run time: the program
// carries no manifest and imports nothing every Windows does not have.

#include <windows.h>

namespace ondessa::platform::win32 {

enum class DpiAwareness { PerMonitorV2, PerMonitor, System, Unaware };

// Asks for the best awareness offered; returns the one granted (Unaware when all were refused).
DpiAwareness requestPerMonitorDpiAwareness();

struct MonitorDpi {
    float x = 96;
    float y = 96;
};

// The effective DPI of the monitor, else the screen's logical DPI, else 96.
MonitorDpi dpiOfMonitor(HMONITOR monitor);

} // namespace ondessa::platform::win32
