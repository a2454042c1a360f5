#pragma once
// Which polls of an event loop look at the event source (the socket or the message queue). A
// pacing loop polls tens of thousands of times a second and almost every poll finds nothing;
// looking at the source is a system call (a round trip under Wine), and so is reading the clock
// there. So the clock is read only on the turns IdleTurns picks, and the source is looked at
// on those of them at least kInterval after the last look.

#include "platform/core/IdleTurns.h"

#include <chrono>

namespace ondessa::platform {

class IdlePolls {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kInterval = std::chrono::milliseconds(1);

    // Something was served or waited for: the next few polls read the clock.
    void busy() { m_turns.busy(); }

    // The source was looked at outside the polls (a wait read it): the next look is due from then.
    void looked(Clock::time_point at) { m_lastLook = at; }

    // True when this poll should look at the source; `now` reads the clock, called only on the
    // turns that read it.
    template<typename Now>
    bool due(Now&& now)
    {
        if (!m_turns.readsClock())
            return false;
        const Clock::time_point current = now();
        if (current - m_lastLook < kInterval)
            return false;
        m_lastLook = current;
        return true;
    }

private:
    IdleTurns m_turns;
    Clock::time_point m_lastLook {};
};

} // namespace ondessa::platform
