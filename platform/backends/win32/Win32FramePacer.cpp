#include "platform/backends/win32/Win32FramePacer.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace ondessa::platform::win32 {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A flush that comes back sooner than this did not wait for a composition.
constexpr auto kInstantFlush = std::chrono::milliseconds(1);
// Two instant flushes in a row: a compositor that waits may still return at once now and then.
constexpr int kInstantFlushesToGiveUp = 2;

int primaryRefreshRate()
{
    DEVMODEW mode {};
    mode.dmSize = sizeof mode;
    // 0 and 1 mean "the hardware's default", which says nothing about the rate.
    if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1
        && mode.dmDisplayFrequency <= 1000)
        return int(mode.dmDisplayFrequency);
    return 60;
}

} // namespace

Win32FramePacer::Win32FramePacer()
{
    m_period = std::chrono::nanoseconds(1'000'000'000LL / primaryRefreshRate());

    m_dwmapi = LoadLibraryW(L"dwmapi.dll");
    if (m_dwmapi)
        m_flush = reinterpret_cast<FlushFunction>(reinterpret_cast<void*>(GetProcAddress(m_dwmapi, "DwmFlush")));
    if (m_flush)
        m_method = Method::Composition;

    // A plain waitable timer wakes on the system's tick (up to 15.6 ms late), too coarse for 60 Hz.
    m_timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    m_highResolution = m_timer != nullptr;
    if (!m_timer)
        m_timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
}

Win32FramePacer::~Win32FramePacer()
{
    if (m_timer)
        CloseHandle(m_timer);
    if (m_dwmapi)
        FreeLibrary(m_dwmapi);
}

void Win32FramePacer::waitForNextFrame()
{
    if (m_method == Method::Composition && flushWaited())
        return;
    waitForTick();
}

bool Win32FramePacer::flushWaited()
{
    const auto started = SteadyClock::now();
    if (FAILED(m_flush())) {
        m_method = Method::Timer; // no composition running
        return false;
    }
    if (SteadyClock::now() - started >= kInstantFlush) {
        m_instantFlushes = 0;
        return true;
    }
    if (++m_instantFlushes >= kInstantFlushesToGiveUp) {
        m_method = Method::Timer;
        return false;
    }
    return true;
}

void Win32FramePacer::waitForTick()
{
    const auto current = SteadyClock::now();
    auto tick = m_nextTick;
    if (tick == SteadyClock::time_point {} || current - tick > m_period) {
        // First frame, or more than a frame late: start the beat again from now.
        m_nextTick = current + m_period;
        return;
    }
    m_nextTick = tick + m_period;
    if (tick <= current)
        return;
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(tick - current);
    if (m_timer) {
        LARGE_INTEGER due {};
        due.QuadPart = -std::max<LONGLONG>(1, wait.count() / 100); // relative, in 100 ns units
        if (SetWaitableTimer(m_timer, &due, 0, nullptr, nullptr, FALSE)) {
            WaitForSingleObject(m_timer, INFINITE);
            return;
        }
    }
    Sleep(DWORD(std::max<long long>(1, std::chrono::duration_cast<std::chrono::milliseconds>(wait).count())));
}

} // namespace ondessa::platform::win32
