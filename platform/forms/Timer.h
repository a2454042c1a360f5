#pragma once
// The Timer control: raises its Timer event every Interval milliseconds while enabled, counting
// from the moment its form is loaded. Ticks are served only inside the event loop or DoEvents;
// a tick that comes due while its own handler runs is not raised again inside it.

#include "platform/backend/WindowSystem.h"
#include "platform/forms/Control.h"

#include <functional>

namespace ondessa::forms {

struct TimerDefinition {
    int interval = 0; // milliseconds; 0 never ticks
    bool enabled = true;
};

class Timer final : public Control {
public:
    Timer(Form& parent, std::string name, const TimerDefinition& definition, std::function<void()> handler);
    ~Timer() override;

    int Interval() const { return m_interval; }
    void setInterval(int milliseconds);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    void load(const TwipScale&) override;
    void unloaded() override { refresh(); }
    // Raises the event when it is due at `now`; the runtime calls this on every pass.
    void serve(platform::TimePoint now);
    platform::TimePoint due() const { return m_due; }
    bool isRunning() const { return m_running; }
    // Starts or stops counting to match Enabled, Interval and whether the form is loaded.
    void refresh();

private:

    int m_interval;
    bool m_enabled;
    bool m_running = false;
    bool m_inHandler = false;
    platform::TimePoint m_due {};
    std::function<void()> m_handler;
};

} // namespace ondessa::forms
