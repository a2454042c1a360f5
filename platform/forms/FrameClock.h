#pragma once
// Which refresh of the display shows the program's next step. The program takes 60 steps a
// second whatever the display's rate. Where the rate is within 1 % of a whole multiple k of 60
// (59.94, 120, 240 Hz...), every step shows for exactly k refreshes. Elsewhere (50, 75, 144 Hz)
// each step shows at the first refresh at or after its target, the targets 1/60 s apart and
// counted from an origin, so the pace never drifts; below 60 Hz a refresh may carry two steps,
// and the second needs no wait. A step due more than a refresh ago (the program or the machine
// stalled) shows at once and the count starts again from it, so nothing bursts to catch up; a new rate starts it again
// from the last refresh waited for. An unknown rate is a steady 60 Hz.
//
// The clock keeps no time of its own: it is told the time and the display's refresh period and
// answers when the next step is due; the window system waits for that refresh.

#include "platform/backend/WindowSystem.h"

#include <chrono>

namespace ondessa::forms {

class FrameClock {
public:
    static constexpr long long kStepsPerSecond = 60;

    // When the refresh that shows the step after the one just presented is due. `now` is the
    // time it was presented, `refresh` the display's refresh period (zero where unknown).
    platform::TimePoint nextStep(platform::TimePoint now, std::chrono::nanoseconds refresh);

    // The refresh period in use and how many refreshes a step lasts (0: steps fall on the
    // first refresh after their target).
    std::chrono::nanoseconds period() const { return m_period; }
    long long refreshesPerStep() const { return m_refreshesPerStep; }

private:
    void restart(platform::TimePoint origin, std::chrono::nanoseconds period);
    // How far from the origin step `step` is due, on a refresh.
    std::chrono::nanoseconds offsetOf(long long step) const;

    std::chrono::nanoseconds m_period { 0 }; // zero before the first step
    long long m_refreshesPerStep = 0;
    platform::TimePoint m_origin {};
    long long m_steps = 0; // since the origin
    platform::TimePoint m_lastDue {}; // the refresh the last step was due at
};

} // namespace ondessa::forms
