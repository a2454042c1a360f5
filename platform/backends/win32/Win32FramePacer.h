#pragma once
// Waits for the display's next refresh. Where the desktop is composed, DwmFlush returns at the
// next composition; where it returns at once (composition off, or Wine, which has none), a
// high-resolution waitable timer ticks at the monitor's refresh rate instead. dwmapi is loaded
// at run time, so the program imports nothing that every Windows does not have.

#include <windows.h>

#include <chrono>

namespace ondessa::platform::win32 {

class Win32FramePacer {
public:
    enum class Method { Composition, Timer };

    Win32FramePacer();
    ~Win32FramePacer();
    Win32FramePacer(const Win32FramePacer&) = delete;
    Win32FramePacer& operator=(const Win32FramePacer&) = delete;

    // Blocks until the next refresh; window messages arriving meanwhile stay queued.
    void waitForNextFrame();

    Method method() const { return m_method; }
    std::chrono::nanoseconds period() const { return m_period; }
    bool highResolutionTimer() const { return m_highResolution; }

private:
    using FlushFunction = HRESULT(WINAPI*)();

    bool flushWaited();
    void waitForTick();

    HMODULE m_dwmapi = nullptr;
    FlushFunction m_flush = nullptr;
    Method m_method = Method::Timer;
    int m_instantFlushes = 0; // DwmFlush calls in a row that returned at once
    HANDLE m_timer = nullptr;
    bool m_highResolution = false;
    std::chrono::nanoseconds m_period { 16'666'667 };
    std::chrono::steady_clock::time_point m_nextTick {};
};

} // namespace ondessa::platform::win32
