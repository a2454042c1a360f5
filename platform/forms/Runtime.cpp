/*
 * Pumps window events, timers and repaints for the loaded forms, and turns the ways a program can
 * stop into an exit status. run calls the entry procedure, then runEventLoop alternates doEvents,
 * one pass over what is pending, with waitForEvents, which blocks until an event or the earliest
 * timer. dispatch finds the form an event belongs to; end throws ProgramEnd, which unwinds through
 * the active handler up to run. The lists of loaded forms and running timers hold bare pointers,
 * so a form or timer must be taken off before it is destroyed.
 */
#include "platform/forms/Runtime.h"

#include "platform/backend/DisplayFailure.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Timer.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace ondessa::forms {

namespace {
// The innermost live runtime, null when there is none. Runtimes nest through m_outer, so they must
// be destroyed in reverse order of construction.
Runtime* g_current = nullptr;
}

Runtime::Runtime(platform::WindowSystem& windowSystem, platform::SystemServices& services,
    platform::ProgramIdentity identity, std::string commandLine)
    : m_platform(RuntimePlatform { windowSystem, services })
    , m_identity(std::move(identity))
    , m_commandLine(std::move(commandLine))
    , m_outer(g_current)
{
    g_current = this;
}

Runtime::Runtime(std::function<RuntimePlatform()> open, platform::ProgramIdentity identity, std::string commandLine)
    : m_platform(std::move(open))
    , m_identity(std::move(identity))
    , m_commandLine(std::move(commandLine))
    , m_outer(g_current)
{
    g_current = this;
}

// At 96 dots per inch this gives 1440 / 96 = 15 twips per pixel, at 144 it gives 10.
TwipScale Runtime::scale()
{
    const platform::ScreenMetrics metrics = windowSystem().screenMetrics();
    return TwipScale::fromDotsPerInch(metrics.dotsPerInchX, metrics.dotsPerInchY);
}

Runtime::~Runtime()
{
    // Default instances unload (and close their windows) while the runtime still exists.
    m_defaultInstances.clear();
    m_layerStates.clear();
    // Restored last: a Timer still running when it is destroyed calls timerStopped through
    // current(), which must find this runtime.
    g_current = m_outer;
}

Runtime& Runtime::current()
{
    if (!g_current) {
        std::fprintf(stderr, "the forms runtime is not running\n");
        std::abort();
    }
    return *g_current;
}

bool Runtime::exists()
{
    return g_current != nullptr;
}

void Runtime::doEvents()
{
    bool served = false;
    while (auto event = windowSystem().pollEvent()) {
        dispatch(*event);
        served = true;
    }
    // The |= does not short-circuit, so timers get their turn even when events were served.
    served |= serveTimers();

    bool presented = false;
    // A Paint handler may load or unload forms, so index rather than iterate.
    for (std::size_t i = 0; i < m_loadedForms.size(); ++i) {
        Form* form = m_loadedForms[i];
        if (!form->hasPendingUpdate())
            continue;
        form->updateWindowContent();
        // The update may have unloaded this form, so it is presented only if the same slot still
        // holds it.
        if (i < m_loadedForms.size() && m_loadedForms[i] == form)
            presented |= form->present();
    }
    if (presented) {
        platform::WindowSystem& system = windowSystem();
        system.waitForRefresh(m_frameClock.nextStep(system.now(), system.refreshPeriod()));
    }
    if (served || presented)
        m_idleTurns.busy();
}

void Runtime::waitForEvents()
{
    windowSystem().waitForEvents(nextTimerDue());
}

platform::TimePoint Runtime::nextTimerDue() const
{
    platform::TimePoint due = platform::TimePoint::max();
    for (const Timer* timer : m_timers)
        due = std::min(due, timer->due());
    return due;
}

void Runtime::timerRescheduled()
{
    m_nextTimerDue = nextTimerDue();
}

void Runtime::runEventLoop()
{
    while (!m_loadedForms.empty()) {
        doEvents();
        // The pass may have unloaded the last form; with no window and no timer left, the wait
        // might not end.
        if (!m_loadedForms.empty())
            waitForEvents();
    }
}

int Runtime::run(void (*entry)())
{
    try {
        entry();
        runEventLoop();
    } catch (const ProgramEnd&) {
    } catch (const RuntimeError& error) {
        reportError(error);
        return 1;
    } catch (const platform::DisplayFailure& failure) {
        // Nothing was shown, so there is nothing to close first and no box to show it in.
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    } catch (const std::bad_alloc&) {
        // A screen-sized surface that does not fit ends the program like any other error.
        reportError(RuntimeError::outOfMemory());
        return 1;
    }
    return 0;
}

void Runtime::reportError(const RuntimeError& error)
{
    // Overflow gives "Run-time error '6': Overflow". It goes to stderr before a box is tried, so
    // the text is out even when none can open.
    const std::string message = "Run-time error '" + std::to_string(error.number) + "': " + error.description;
    std::fprintf(stderr, "%s: %s\n", m_identity.name.c_str(), message.c_str());
    // The program's own windows go first: a full-screen saver would cover the message.
    while (!m_loadedForms.empty())
        m_loadedForms.back()->Unload();
    windowSystem().setCursorVisible(true);
    // A box would open under the given window, where nobody could close it: stderr only.
    if (windowSystem().fullScreenWindowGiven())
        return;
    try {
        MsgBox(message, vbOKOnly, m_identity.name);
    } catch (const ProgramEnd&) {
    } catch (const RuntimeError&) {
    } catch (const std::bad_alloc&) {
    } catch (const platform::DisplayFailure& failure) {
        std::fprintf(stderr, "%s\n", failure.what()); // the display went while the box was up
    }
}

void Runtime::end()
{
    // A throw rather than an exit, so destructors run on the way out; run catches it and returns
    // 0.
    throw ProgramEnd {};
}

void Runtime::dispatch(const platform::Event& event)
{
    if (std::holds_alternative<platform::DisplayLostEvent>(event) || std::holds_alternative<platform::TerminationRequestedEvent>(event))
        end();
    if (std::holds_alternative<platform::DisplayChangedEvent>(event)) {
        for (Form* form : m_loadedForms)
            form->displayChanged();
        return;
    }
    if (const auto* destroyed = std::get_if<platform::WindowDestroyedEvent>(&event)) {
        for (Form* form : m_loadedForms) {
            if (form->hWnd() == destroyed->window)
                end();
            form->coverEventForForm(event); // a cover another program destroyed is made again
        }
        return;
    }
    const platform::WindowHandle window = std::visit(
        [](const auto& e) -> platform::WindowHandle {
            if constexpr (requires { e.window; })
                return e.window;
            else
                return platform::kNoWindow;
        },
        event);
    // Covers are matched before the forms' own windows. coverEventForForm may hand back an event,
    // which then goes through dispatch again.
    for (Form* form : m_loadedForms) {
        if (form->covers() && form->covers()->owns(window)) {
            if (const std::optional<platform::Event> routed = form->coverEventForForm(event))
                dispatch(*routed);
            return;
        }
    }
    // Exposes pass the modal check below: with modal form B open, a click on form A is dropped,
    // but an expose of A still reaches it.
    const bool input = !std::holds_alternative<platform::ExposeEvent>(event);
    for (Form* form : m_loadedForms) {
        if (form->hWnd() == window && form->isVisible()) {
            if (input && !m_modal.empty() && m_modal.back() != form)
                return;
            form->dispatch(event);
            // Leaves at once, because the handler may have loaded or unloaded forms and so
            // invalidated the loop's iterator.
            return;
        }
    }
}

bool Runtime::serveDueTimers()
{
    // One reading serves the whole pass, so the timers are compared with the same moment. If the
    // earliest is due at 500 ms, a pass at 480 stops after one comparison.
    const platform::TimePoint now = windowSystem().now();
    if (now < m_nextTimerDue)
        return false;
    // A handler may start or stop timers; a timer moved by that waits for the next pass.
    for (std::size_t i = 0; i < m_timers.size(); ++i)
        m_timers[i]->serve(now);
    m_nextTimerDue = nextTimerDue();
    return true;
}

void Runtime::formLoaded(Form& form)
{
    m_loadedForms.push_back(&form);
}

void Runtime::formUnloaded(Form& form)
{
    std::erase(m_loadedForms, &form);
}

void Runtime::timerStarted(Timer& timer)
{
    m_timers.push_back(&timer);
    // Needs the timer's due time already set, since the earliest one is worked out again from the
    // whole list.
    timerRescheduled();
}

void Runtime::timerStopped(Timer& timer)
{
    std::erase(m_timers, &timer);
    timerRescheduled();
}

} // namespace ondessa::forms
