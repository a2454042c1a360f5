#include "platform/forms/FrameClock.h"

#include <cmath>

namespace ondessa::forms {

namespace {

using std::chrono::nanoseconds;

constexpr nanoseconds kSecond = std::chrono::seconds(1);
// Rates outside these bounds are no display's: the system does not know it.
constexpr nanoseconds kShortestRefresh = std::chrono::microseconds(1000); // 1000 Hz
constexpr nanoseconds kLongestRefresh = std::chrono::milliseconds(50); // 20 Hz

nanoseconds usableRefresh(nanoseconds refresh)
{
    if (refresh < kShortestRefresh || refresh > kLongestRefresh)
        return kSecond / FrameClock::kStepsPerSecond;
    return refresh;
}

// k where the rate is within 1 % of k times the step rate; 0 elsewhere.
long long wholeMultiple(nanoseconds period)
{
    const double ratio = double(kSecond.count()) / double(FrameClock::kStepsPerSecond * period.count());
    const double nearest = std::round(ratio);
    return nearest >= 1 && std::abs(ratio - nearest) <= 0.01 * nearest ? (long long)(nearest) : 0;
}

} // namespace

platform::TimePoint FrameClock::nextStep(platform::TimePoint now, nanoseconds refresh)
{
    const nanoseconds period = usableRefresh(refresh);
    if (m_period == nanoseconds::zero())
        restart(now, period); // the step just presented is the first
    else if (period != m_period)
        restart(m_lastDue, period);
    ++m_steps;
    const nanoseconds offset = offsetOf(m_steps);
    // The first refresh at or after the target.
    const nanoseconds onBeat = (offset + period - nanoseconds(1)) / period * period;
    const platform::TimePoint due = m_origin + onBeat;
    if (now - due > period) {
        // More than a refresh behind: this step shows at once and the count starts from it.
        restart(now, period);
        return now;
    }
    m_lastDue = due;
    return due;
}

void FrameClock::restart(platform::TimePoint origin, nanoseconds period)
{
    m_period = period;
    m_refreshesPerStep = wholeMultiple(period);
    m_origin = origin;
    m_steps = 0;
    m_lastDue = origin;
}

nanoseconds FrameClock::offsetOf(long long step) const
{
    if (m_refreshesPerStep > 0)
        return step * m_refreshesPerStep * m_period;
    // Rounded up, so that a target never falls just before the refresh meant for it.
    return (step * kSecond + nanoseconds(kStepsPerSecond - 1)) / kStepsPerSecond;
}

} // namespace ondessa::forms
