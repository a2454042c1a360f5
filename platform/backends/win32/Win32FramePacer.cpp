#include "platform/backends/win32/Win32FramePacer.h"

#include <algorithm>

namespace ondessa::platform::win32 {

Win32FramePacer::Clock::time_point Win32FramePacer::waitUntil(Clock::time_point due)
{
    if (!painting()) {
        waitWhilePaused();
        return m_host.now();
    }
    Clock::time_point now = m_host.now();
    for (; now < due; now = m_host.now()) {
        if (!m_host.sleep(std::min<std::chrono::nanoseconds>(due - now, kLongestSleep)))
            continue;
        m_host.serveMessages(); // queued for the runtime, which takes them after this frame
        if (!painting())
            return m_host.now(); // the display went off meanwhile: the next wait is the paused one
    }
    return now;
}

void Win32FramePacer::waitWhilePaused()
{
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
