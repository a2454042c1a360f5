#pragma once
// Dots per inch on Windows. Without per-monitor awareness the system scales the program's
// windows as bitmaps; the program wants real pixels, so it asks for awareness at start-up.
// Windows without the newer calls gets the older ones; a refusal (already set, by policy or by
// a compatibility override) is not fatal, but it decides what a pixel is: unaware, every
// coordinate, metric and capture is in 96-dpi logical pixels; system-aware, in pixels of the
// system's DPI; per-monitor, in each monitor's real pixels. What was granted is read back from
// the system, never assumed from what was asked. The calls are looked up at run time: the
// program carries no manifest and imports nothing every Windows does not have.

#include <windows.h>

#include <optional>

namespace ondessa::platform::win32 {

enum class DpiAwareness { PerMonitorV2, PerMonitor, System, Unaware };

// Asks for the best awareness offered; returns the one the process holds afterwards.
DpiAwareness requestPerMonitorDpiAwareness();
// The awareness the calling thread works under now.
DpiAwareness grantedDpiAwareness();

struct MonitorDpi {
    float x = 96;
    float y = 96;

    bool operator==(const MonitorDpi&) const = default;
};

// The DPI the program's pixels have on a monitor under `granted`: 96 unaware, the system's
// system-aware, the monitor's own per-monitor (the system's where the monitor's is unknown).
MonitorDpi dpiUnder(DpiAwareness granted, std::optional<MonitorDpi> monitor, MonitorDpi system);

// The DPI of the program's pixels on `monitor`, under the awareness granted.
MonitorDpi dpiOfMonitor(HMONITOR monitor);

} // namespace ondessa::platform::win32
