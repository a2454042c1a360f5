/*
 * Keeps a timer's place in the runtime's list in step with its enabled flag, its interval and its
 * form. Loading, unloading and both setters go through refresh, which sets the due time and
 * registers or removes the timer; serve runs the handler once that time is reached.
 */
#include "platform/forms/Timer.h"

#include "platform/forms/Form.h"
#include "platform/forms/Runtime.h"

namespace ondessa::forms {

Timer::Timer(Form& parent, std::string name, const TimerDefinition& definition, std::function<void()> handler)
    : Control(parent, std::move(name), {})
    , m_interval(definition.interval)
    , m_enabled(definition.enabled)
    , m_handler(std::move(handler))
{
    setVisible(false);
}

Timer::~Timer()
{
    if (m_running && Runtime::exists())
        Runtime::current().timerStopped(*this);
}

void Timer::load(const TwipScale&)
{
    refresh();
}

void Timer::setInterval(int milliseconds)
{
    m_interval = milliseconds;
    refresh();
}

void Timer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    refresh();
}

void Timer::refresh()
{
    if (!Runtime::exists())
        return;
    Runtime& runtime = Runtime::current();
    const bool shouldRun = m_enabled && m_interval > 0 && parent().isLoaded();
    if (shouldRun) {
        // Each refresh restarts the count: a 1000 ms timer enabled again after 900 ms ticks 1000
        // ms from now, not 100. Set before the calls below, which read it through due().
        m_due = runtime.now() + std::chrono::milliseconds(m_interval);
        if (m_running)
            runtime.timerRescheduled();
        else
            runtime.timerStarted(*this);
    } else if (m_running) {
        runtime.timerStopped(*this);
    }
    m_running = shouldRun;
}

void Timer::serve(platform::TimePoint now)
{
    if (!m_running || m_inHandler || now < m_due)
        return;
    // Like a window timer, late ticks do not pile up: the next one is an interval from now.
    m_due = now + std::chrono::milliseconds(m_interval);
    m_inHandler = true;
    // Clears the flag on a throw too, as when the handler ends the program.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset { m_inHandler };
    m_handler();
}

} // namespace ondessa::forms
