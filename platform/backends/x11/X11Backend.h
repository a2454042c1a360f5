#pragma once
// The backend for X11 displays, talking to the server through Xlib: a thin façade over one
// class per concern, each owning its own state, which it makes and wires together.
//   X11Connection    the display, our visual and pixel layout, atoms, shared GCs, Xft.dpi
//   X11SharedMemory  MIT-SHM: whether the server shares memory, the images in it, "put done"
//   X11Monitors      monitors and X screens, and where desktop pixels lie on them
//   X11Windows       our own windows: making, showing, WM properties, grabs, focus
//   X11GivenWindow   the window a screen-saver daemon gives us, a kind of window of its own
//   X11Cursor        the blank cursor and whether the pointer shows
//   X11EventPump     polling, waiting for refreshes, XEvents to the program's events
//   X11Presenter     a backing store's pixels onto a window, pictures kept in the server
//   X11Capture       the screen into surfaces or into pixmaps kept in the server
// A window's backing store (X11BackingStore) is ordinary memory, put on the window by the
// presenter. X11PixelFormat converts pixels; X11InstanceGuard finds a running instance on the
// display; the runtime claims through it. The system services beside it are Linux's
// (platform/linux). The runtime's frame clock picks which refresh to wait for; the rate is the
// one RandR reports for the primary monitor (X11RefreshRate).

#include "platform/backends/x11/X11Capture.h"
#include "platform/backends/x11/X11Connection.h"
#include "platform/backends/x11/X11Cursor.h"
#include "platform/backends/x11/X11EventPump.h"
#include "platform/backends/x11/X11GivenWindow.h"
#include "platform/backends/x11/X11InstanceGuard.h"
#include "platform/backends/x11/X11Monitors.h"
#include "platform/backends/x11/X11Presenter.h"
#include "platform/backends/x11/X11SharedMemory.h"
#include "platform/backends/x11/X11Window.h"
#include "platform/backends/x11/X11WindowSystem.h"
#include "platform/backends/x11/X11Windows.h"
#include "platform/core/ProgramIdentity.h"
#include "platform/core/Result.h"

#include <functional>
#include <memory>

namespace ondessa::platform::x11 {

class X11Backend final : public X11WindowSystem, private X11WindowLookup {
public:
    // As X11WindowSystem::open, for the platform factory, which needs the backend itself. With
    // `givenWindow` (a screen-saver daemon's window, or its preview's) the full-screen window is
    // that window: no window of our own, no grabs, no cursor change, no input, the snapshot from
    // the daemon's screenshot, one instance per window, and SIGTERM, SIGINT and SIGHUP end the
    // program through its event loop.
    static Result<std::unique_ptr<X11Backend>> open(const char* displayName, const ProgramIdentity& identity,
        unsigned long givenWindow = 0);
    ~X11Backend() override;

    X11Backend(const X11Backend&) = delete;
    X11Backend& operator=(const X11Backend&) = delete;

    ScreenMetrics screenMetrics() const override;
    std::vector<Monitor> monitors() const override;
    bool captureScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at) override;

    WindowHandle createWindow(const WindowDescription& description) override;
    void destroyWindow(WindowHandle window) override;
    void setWindowBounds(WindowHandle window, graphics::Rect bounds) override;
    void showWindow(WindowHandle window) override;
    void hideWindow(WindowHandle window) override;
    std::unique_ptr<WindowBackingStore> createBackingStore(WindowHandle window, graphics::Size size, graphics::Pixel fill) override;
    std::function<graphics::Surface()> keepCopy(const graphics::Surface& pixels) override;
    std::optional<int> showMessageBox(WindowHandle owner, std::string_view prompt, std::string_view title) override;

    std::optional<Event> pollEvent() override;
    void waitForEvents(TimePoint deadline) override;
    std::chrono::nanoseconds refreshPeriod() const override { return m_eventPump.refreshPeriod(); }
    TimePoint waitForRefresh(TimePoint due) override;
    TimePoint now() const override;

    void setCursorVisible(bool visible) override;
    bool fullScreenWindowGiven() const override { return m_givenWindow != nullptr; }

    InstanceGuard& instanceGuard() override { return m_instanceGuard; }
    NativeWindow nativeWindow(WindowHandle window) const override;
    bool usesSharedMemory() const override { return m_sharedMemory.available(); }
    void disableSharedMemory() override;
    void synchronize() override { XSync(m_connection.display(), False); }

    // For the backing stores.
    X11Presenter& presenter() { return m_presenter; }
    X11Capture& capture() { return m_capture; }

private:
    X11Backend(Display* display, const ProgramIdentity& identity, ::Window givenWindow);
    bool initialize(::Window givenWindow, std::string& error);

    // Either kind of window: our own, or the daemon's.
    X11Window* findWindow(WindowHandle window) override;
    // The daemon's window behind `window`; null for our own windows and without a daemon.
    X11Window* givenWindow(WindowHandle window);
    WindowHandle handleOf(::Window xWindow) const override;

    ProgramIdentity m_identity;
    X11Connection m_connection; // closes the display: destroyed last
    X11SharedMemory m_sharedMemory;
    X11InstanceGuard m_instanceGuard;
    X11Monitors m_monitors;
    X11Cursor m_cursor;
    X11Windows m_windows;
    X11EventPump m_eventPump;
    X11Presenter m_presenter;
    X11Capture m_capture;
    std::unique_ptr<X11GivenWindow> m_givenWindow;
};

} // namespace ondessa::platform::x11
