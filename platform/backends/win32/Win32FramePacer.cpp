#include "platform/backends/win32/Win32FramePacer.h"

#include <windows.h>

#include <algorithm>

namespace ondessa::platform::win32 {

Win32FramePacer::Win32FramePacer(Host& host, std::chrono::nanoseconds period)
    : m_host(host)
    , m_period(std::max(period, std::chrono::nanoseconds(1'000'000)))
{
}

std::chrono::nanoseconds Win32FramePacer::primaryRefreshPeriod()
{
    DEVMODEW mode {};
    mode.dmSize = sizeof mode;
    int rate = 60;
    // 0 and 1 mean "the hardware's default", which says nothing about the rate.
    if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1
        && mode.dmDisplayFrequency <= 1000)
        rate = int(mode.dmDisplayFrequency);
    return std::chrono::nanoseconds(1'000'000'000LL / rate);
}

void Win32FramePacer::waitForNextFrame()
{
    if (!painting()) {
        waitWhilePaused();
        return;
    }
    const Clock::time_point current = m_host.now();
    const Clock::time_point tick = m_nextTick;
    if (tick == Clock::time_point {} || current - tick > m_period) {
        // First frame, or more than a frame late: start the beat again from now.
        m_nextTick = current + m_period;
        return;
    }
    m_nextTick = tick + m_period;
    for (Clock::time_point now = current; now < tick; now = m_host.now()) {
        if (!m_host.sleep(std::min<std::chrono::nanoseconds>(tick - now, kLongestSleep)))
            continue;
        m_host.serveMessages(); // queued for the runtime, which takes them after this frame
        if (!painting())
            return; // the display went off meanwhile: the next wait is the paused one
    }
}

void Win32FramePacer::waitWhilePaused()
{
    m_nextTick = {}; // the beat starts again when painting resumes
    while (!painting() && !m_host.serveMessages())
        m_host.sleep(kLongestSleep);
}

bool Win32FramePacer::setPaused(PauseReason reason, bool paused)
{
    const bool wasPainting = painting();
    if (paused)
        m_pauses |= reason;
    else
        m_pauses &= ~unsigned(reason);
    return !wasPainting && painting();
}

} // namespace ondessa::platform::win32
