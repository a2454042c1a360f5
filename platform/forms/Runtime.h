#pragma once
// The forms runtime: one per process (one per test), on one thread. It owns the default
// instances of the program's windows, serves events, timers and repaints in DoEvents and the
// event loop, and ends the program. Program code reaches it through the facade in Vb.h.

#include "platform/backend/Backend.h"
#include "platform/forms/Form.h"
#include "platform/forms/Units.h"

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace ondessa::forms {

class Timer;

class Runtime {
public:
    // `commandLine` is the argument text without the program's name.
    Runtime(platform::Backend& backend, std::string commandLine);
    // Opens the display only when the program first needs it, so a command line that opens no
    // window runs without one. `open` returns a backend the caller keeps alive, or throws
    // platform::DisplayFailure.
    Runtime(std::function<platform::Backend&()> open, std::string commandLine);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& current();
    static bool exists();

    platform::Backend& backend() const;
    // The screen as it is now: its size and resolution may change while the program runs.
    TwipScale scale() const;
    graphics::Size screenPixels() const { return backend().screenMetrics().pixels; }
    float dotsPerInch() const { return backend().screenMetrics().dotsPerInchY; }
    const std::string& commandLine() const { return m_commandLine; }
    bool previousInstance() const;
    platform::TimePoint now() const { return backend().now(); }

    // One pass: handles every pending event, raises due timers and pending paints, and puts
    // changed windows on the screen. After presenting it waits for the display's next refresh,
    // so an animation that yields between frames runs at the display's pace with the
    // processor idle in between. It never busy-waits.
    void doEvents();
    // Blocks until an event is pending or the next timer is due.
    void waitForEvents();
    // Serves events until no window is loaded any more.
    void runEventLoop();
    // Runs the program: its entry procedure, then the event loop while a window is open.
    // Returns the process exit status: 0 when the program ended itself or closed its last
    // window, 1 after a run-time error it did not handle, whose message is shown first, and 1
    // when the display cannot be used (platform::DisplayFailure), whose message goes to stderr.
    int run(void (*entry)());
    [[noreturn]] void end();

    template<typename FormType>
    FormType& defaultInstance()
    {
        auto& slot = m_defaultInstances[std::type_index(typeid(FormType))];
        if (!slot)
            slot = std::make_unique<FormType>();
        return static_cast<FormType&>(*slot);
    }

    void formLoaded(Form& form);
    void formUnloaded(Form& form);
    void timerStarted(Timer& timer);
    void timerStopped(Timer& timer);
    // A running timer's due time moved.
    void timerRescheduled();
    const std::vector<Form*>& loadedForms() const { return m_loadedForms; }
    // While a modal form is open, input reaches only it; other windows still repaint.
    void beginModal(Form& form) { m_modal.push_back(&form); }
    void endModal() { m_modal.pop_back(); }
    // The system's cursor display count: the cursor shows while it is 0 or more.
    int& cursorDisplayCount() { return m_cursorDisplayCount; }

private:
    void reportError(const RuntimeError& error);
    void dispatch(const platform::Event& event);
    void serveTimers();
    platform::TimePoint nextTimerDue() const;

    void claimInstance() const;

    mutable platform::Backend* m_backend = nullptr;
    std::function<platform::Backend&()> m_openBackend;
    std::string m_commandLine;
    mutable bool m_previousInstance = false;
    std::vector<Form*> m_loadedForms;
    std::vector<Timer*> m_timers;
    platform::TimePoint m_nextTimerDue = platform::TimePoint::max();
    std::vector<Form*> m_modal;
    std::unordered_map<std::type_index, std::unique_ptr<Form>> m_defaultInstances;
    int m_cursorDisplayCount = 0;
    Runtime* m_outer = nullptr;
};

} // namespace ondessa::forms
