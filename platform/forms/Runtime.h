#pragma once
// The forms runtime: one per process (one per test), on one thread. It owns the default
// instances of the program's windows, serves events, timers and repaints in DoEvents and the
// event loop, and ends the program. Program code reaches it through the facade in Vb.h.

#include "platform/backend/SystemServices.h"
#include "platform/backend/WindowSystem.h"
#include "platform/core/IdleTurns.h"
#include "platform/core/ProgramIdentity.h"
#include "platform/forms/Form.h"
#include "platform/forms/FrameClock.h"
#include "platform/forms/PlatformOnDemand.h"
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
    Runtime(platform::WindowSystem& windowSystem, platform::SystemServices& services, platform::ProgramIdentity identity,
        std::string commandLine);
    // Opens the display only when the program first needs it, so a command line that opens no
    // window runs without one. `open` returns a platform the caller keeps alive, or throws
    // platform::DisplayFailure.
    Runtime(std::function<RuntimePlatform()> open, platform::ProgramIdentity identity, std::string commandLine);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& current();
    static bool exists();

    // These open the display when it is not open yet (see PlatformOnDemand).
    platform::WindowSystem& windowSystem() { return m_platform.windowSystem(); }
    platform::SystemServices& services() { return m_platform.services(); }
    bool previousInstance() { return m_platform.previousInstance(); }
    // The screen as it is now: its size and resolution may change while the program runs.
    TwipScale scale();
    graphics::Size screenPixels() { return windowSystem().screenMetrics().pixels; }
    float dotsPerInch() { return windowSystem().screenMetrics().dotsPerInchY; }
    platform::TimePoint now() { return windowSystem().now(); }

    const platform::ProgramIdentity& identity() const { return m_identity; }
    const std::string& commandLine() const { return m_commandLine; }

    // One pass: handles every pending event, raises due timers and pending paints, and puts
    // changed windows on the screen. After presenting it waits for the refresh the frame clock
    // picks for the next step, so an animation that yields between frames takes 60 steps a
    // second at any display rate with the processor idle in between. It never busy-waits.
    // Timers are checked against the clock on the turns right after something happened and then
    // on one idle turn in a few dozen (IdleTurns): a loop of hundreds of idle turns reads it a
    // few dozen times, not each turn.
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

    // State a layer above the runtime keeps for the life of the program (the system calls'
    // open registry keys and device contexts), created on first use and gone with the runtime,
    // so each test's runtime starts with none.
    template<typename State>
    State& layerState()
    {
        auto& slot = m_layerStates[std::type_index(typeid(State))];
        if (!slot)
            slot = std::make_shared<State>();
        return *static_cast<State*>(slot.get());
    }

private:
    void reportError(const RuntimeError& error);
    void dispatch(const platform::Event& event);
    // True when a timer was due; the clock is read only on the turns IdleTurns picks, checked
    // here so that an idle turn costs no call.
    bool serveTimers() { return !m_timers.empty() && m_idleTurns.readsClock() && serveDueTimers(); }
    // Reads the clock and serves the timers that are due; true when one was.
    bool serveDueTimers();
    platform::TimePoint nextTimerDue() const;

    PlatformOnDemand m_platform;
    platform::ProgramIdentity m_identity;
    std::string m_commandLine;
    std::vector<Form*> m_loadedForms;
    std::vector<Timer*> m_timers;
    platform::TimePoint m_nextTimerDue = platform::TimePoint::max();
    platform::IdleTurns m_idleTurns;
    FrameClock m_frameClock;
    std::vector<Form*> m_modal;
    std::unordered_map<std::type_index, std::unique_ptr<Form>> m_defaultInstances;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_layerStates;
    int m_cursorDisplayCount = 0;
    Runtime* m_outer = nullptr;
};

} // namespace ondessa::forms
