#pragma once
// The backend's events and time: polling and waiting on the connection, timed waits for the
// display's refreshes at the rate RandR reports, and XEvents translated into the program's events. On the way it keeps the full-screen
// window and covers on top and mapped, a shown message box shown, the monitors and the font
// scaling up to date, and refuses at once whatever asks for our instance selection's contents.
// Waiting for the server to finish reading shared memory ("put done") happens here too, since
// it reads the socket.

#include "platform/backend/WindowSystem.h"
#include "platform/backends/x11/X11Connection.h"
#include "platform/backends/x11/X11Monitors.h"
#include "platform/backends/x11/X11RefreshRate.h"
#include "platform/backends/x11/X11SharedMemory.h"
#include "platform/backends/x11/X11Window.h"
#include "platform/backends/x11/X11Windows.h"
#include "platform/core/IdlePolls.h"
#include "platform/linux/TerminationSignals.h"

#include <functional>
#include <optional>

namespace ondessa::platform::x11 {

class X11GivenWindow;

class X11EventPump {
public:
    X11EventPump(X11Connection& connection, X11SharedMemory& sharedMemory, X11Monitors& monitors, X11Windows& ownWindows,
        X11WindowLookup& windows);
    X11EventPump(const X11EventPump&) = delete;
    X11EventPump& operator=(const X11EventPump&) = delete;

    // The window a daemon gave us: its size and place are followed, and its termination
    // signals end the program through the event loop.
    void follow(X11GivenWindow& given);

    std::optional<Event> pollEvent();
    void waitForEvents(TimePoint deadline);
    std::chrono::nanoseconds refreshPeriod() const { return m_refreshRate.period(); }
    // Sleeps until `due`, then reads the server's "put done" notes; returns when it woke.
    TimePoint waitForRefresh(TimePoint due);
    TimePoint now() const;
    // Reads the server's "put done" notes until `stillPending` answers no (a second at most).
    void waitForPuts(const std::function<bool()>& stillPending);

private:
    std::optional<Event> translate(const XEvent& event);
    // The root window's size and resources change while we run (RandR, xrdb): follow them.
    std::optional<Event> noteRootChange(const XEvent& event);
    // A pointer event's position in `window`, wherever on the desktop the pointer is.
    template<typename PointerEvent>
    graphics::Point positionIn(WindowHandle window, const PointerEvent& event);
    // The full-screen window stays on top, mapped and holding the input whatever other
    // clients do to it.
    void keepFullScreen(WindowHandle handle, const XEvent& event);
    void keepMessageBoxShown(WindowHandle handle);
    void refuseSelectionRequest(const XSelectionRequestEvent& request);
    bool readSocket(int timeoutMicroseconds);

    X11Connection& m_connection;
    Display* m_display;
    X11SharedMemory& m_sharedMemory;
    X11Monitors& m_monitors;
    X11Windows& m_ownWindows;
    X11WindowLookup& m_windows;
    X11GivenWindow* m_given = nullptr;
    linuxos::TerminationSignals* m_terminationSignals = nullptr; // with a given window

    X11RefreshRate m_refreshRate;
    IdlePolls m_idlePolls; // which empty polls look at the socket
};

} // namespace ondessa::platform::x11
