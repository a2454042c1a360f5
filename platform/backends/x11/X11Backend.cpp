/*
 * Opens an X display and answers the window-system calls by passing them to parts that share one
 * connection. The constructor only wires the parts together; initialize() then does the steps that
 * can fail, and open() hands the backend out only when both are done. Calls that name a window are
 * sorted by handle: the window given from outside, if there is one, takes its own path, and the
 * rest go to the backend's own window table. Events, waiting and the clock come from the event
 * pump, pixel copies from the presenter.
 */
#include "platform/backends/x11/X11Backend.h"

#include "platform/backends/x11/X11BackingStore.h"
#include "platform/backends/x11/X11ErrorTrap.h"

#include <cstdlib>
#include <string>

namespace ondessa::platform::x11 {

namespace {

std::string displayLabel(const char* displayName)
{
    // Follows the order XOpenDisplay uses, so the message names the display that was really tried:
    // a null name with DISPLAY=":1" gives ":1". With neither, the empty result makes open() say
    // that DISPLAY is not set.
    if (displayName)
        return displayName;
    const char* fromEnvironment = std::getenv("DISPLAY");
    return fromEnvironment ? fromEnvironment : "";
}

} // namespace

Result<std::unique_ptr<X11Backend>> X11Backend::open(const char* displayName, const ProgramIdentity& identity,
    unsigned long givenWindow)
{
    // Before the connection exists, because Xlib's default handlers would end the process on the
    // first error.
    X11ErrorTrap::installHandlers(identity.name);
    const std::string& programName = identity.name;
    Display* display = XOpenDisplay(displayName);
    if (!display) {
        const std::string label = displayLabel(displayName);
        if (label.empty())
            return Error { programName + ": no display to open: DISPLAY is not set" };
        return Error { programName + ": cannot open display '" + label + "'" };
    }
    // From here the backend owns the display: if initialize() fails, the return destroys it, so
    // the destructor must cope with parts that were never initialised.
    std::unique_ptr<X11Backend> backend(new X11Backend(display, identity, givenWindow));
    std::string error;
    if (!backend->initialize(givenWindow, error))
        return Error { programName + ": " + error };
    return backend;
}

Result<std::unique_ptr<X11WindowSystem>> X11WindowSystem::open(const char* displayName, const ProgramIdentity& identity)
{
    auto opened = X11Backend::open(displayName, identity);
    if (!opened)
        return opened.error();
    return std::unique_ptr<X11WindowSystem>(std::move(opened).value());
}

// Members are built in the order the class declares them, and later parts take references to
// earlier ones, so that order must match these dependencies. The event pump receives the backend
// before the presenter and the capture exist: its constructor may keep the reference but not call
// through it.
X11Backend::X11Backend(Display* display, const ProgramIdentity& identity, ::Window givenWindow)
    : m_identity(identity)
    , m_connection(display)
    , m_sharedMemory(display)
    // One saver per display; drawn into given windows, one per window (a daemon runs one per monitor).
    , m_instanceGuard(display, DefaultRootWindow(display), identity.instanceName, identity.name, givenWindow)
    , m_monitors(m_connection)
    , m_cursor(m_connection)
    , m_windows(m_connection, m_monitors, m_cursor, m_instanceGuard, m_identity)
    , m_eventPump(m_connection, m_sharedMemory, m_monitors, m_windows, *this)
    , m_presenter(m_connection, m_monitors, m_sharedMemory, *this, m_eventPump)
    , m_capture(m_connection, m_monitors, m_sharedMemory, *this)
{
}

bool X11Backend::initialize(::Window givenWindow, std::string& error)
{
    Display* display = m_connection.display();
    std::optional<X11Connection::Drawing> drawing;
    // Inspected before the connection is initialised, since the connection takes its drawing from
    // the result; without a given window it stays empty.
    if (givenWindow && !(drawing = X11GivenWindow::inspect(display, givenWindow, error)))
        return false;
    if (!m_connection.initialize(drawing, error))
        return false;
    // Made before the monitors are initialised, because they take its bounds.
    if (givenWindow) {
        m_givenWindow = std::make_unique<X11GivenWindow>(m_connection, m_monitors, m_capture, givenWindow);
        m_eventPump.follow(*m_givenWindow);
    }
    m_sharedMemory.initialize(m_connection.clientByteOrder());
    m_monitors.initialize(m_givenWindow ? &m_givenWindow->bounds() : nullptr);
    return true;
}

// The guard's window is destroyed in the body, while the members, and so the connection, are still
// alive.
X11Backend::~X11Backend()
{
    // The rest goes with the parts, the display last.
    if (m_instanceGuard.owner())
        XDestroyWindow(m_connection.display(), m_instanceGuard.owner());
}

X11Window* X11Backend::givenWindow(WindowHandle window)
{
    return m_givenWindow ? m_givenWindow->find(window) : nullptr;
}

X11Window* X11Backend::findWindow(WindowHandle window)
{
    if (X11Window* given = givenWindow(window))
        return given;
    return m_windows.find(window);
}

// The way back from an X window to a handle; kNoWindow when it is neither ours nor the given one.
WindowHandle X11Backend::handleOf(::Window xWindow) const
{
    const WindowHandle own = m_windows.handleOf(xWindow);
    if (own != kNoWindow || !m_givenWindow)
        return own;
    return xWindow == m_givenWindow->xWindow() ? m_givenWindow->handle() : kNoWindow;
}

X11WindowSystem::NativeWindow X11Backend::nativeWindow(WindowHandle window) const
{
    if (const X11Window* own = m_windows.find(window))
        return own->xWindow;
    // Testing for kNoWindow keeps an invalid handle from matching a given window that has no
    // handle at the moment.
    return m_givenWindow && window != kNoWindow && window == m_givenWindow->handle() ? m_givenWindow->xWindow() : 0;
}

ScreenMetrics X11Backend::screenMetrics() const
{
    // Needs at least one monitor in the list. The size is the first one's alone: two of 1920x1080
    // side by side still give 1920x1080.
    const graphics::Rect primary = m_monitors.monitors().front().bounds;
    return { { primary.width, primary.height }, m_connection.dotsPerInch(), m_connection.dotsPerInch(), m_monitors.origin() };
}

std::vector<Monitor> X11Backend::monitors() const
{
    return m_monitors.monitors();
}

bool X11Backend::captureScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at)
{
    if (m_givenWindow)
        return m_givenWindow->captureScreenshot(target, area, at); // the root shows the daemon's window
    return m_capture.captureScreen(target, area, at);
}

// The daemon's window stands in for the full-screen window; every other window is our own.
WindowHandle X11Backend::createWindow(const WindowDescription& description)
{
    // The given window draws its handle from the same source as our own windows, so findWindow()
    // can try one and then the other without confusing them.
    if (description.kind == WindowKind::FullScreen && m_givenWindow)
        return m_givenWindow->attach(m_windows.newHandle());
    return m_windows.create(description);
}

void X11Backend::destroyWindow(WindowHandle window)
{
    if (!findWindow(window))
        return;
    // While the handle still resolves, before the window is detached or destroyed. A given window
    // is only detached, as it belongs to another process.
    m_presenter.forget(window);
    if (givenWindow(window))
        m_givenWindow->detach();
    else
        m_windows.destroy(window);
}

void X11Backend::setWindowBounds(WindowHandle window, graphics::Rect bounds)
{
    m_windows.setBounds(window, bounds); // the daemon's window: its size is the daemon's to set; we follow it
}

void X11Backend::showWindow(WindowHandle window)
{
    if (X11Window* given = givenWindow(window))
        given->shown = true; // the daemon shows it and holds the input
    else
        m_windows.show(window);
}

void X11Backend::hideWindow(WindowHandle window)
{
    if (X11Window* given = givenWindow(window))
        given->shown = false; // unmapped, it would show the desktop the daemon hides
    else
        m_windows.hide(window);
}

std::unique_ptr<WindowBackingStore> X11Backend::createBackingStore(WindowHandle window, graphics::Size size, graphics::Pixel fill)
{
    return std::make_unique<X11BackingStore>(*this, window, size, fill);
}

std::function<graphics::Surface()> X11Backend::keepCopy(const graphics::Surface& pixels)
{
    return m_presenter.keepCopy(pixels);
}

std::optional<int> X11Backend::showMessageBox(WindowHandle, std::string_view, std::string_view)
{
    return std::nullopt; // X has no message box: the runtime draws its own
}

std::optional<Event> X11Backend::pollEvent()
{
    return m_eventPump.pollEvent();
}

void X11Backend::waitForEvents(TimePoint deadline)
{
    m_eventPump.waitForEvents(deadline);
}

TimePoint X11Backend::waitForRefresh(TimePoint due)
{
    return m_eventPump.waitForRefresh(due);
}

TimePoint X11Backend::now() const
{
    return m_eventPump.now();
}

void X11Backend::setCursorVisible(bool visible)
{
    m_cursor.setVisible(visible);
    m_windows.applyCursor(); // the daemon's cursor stays: blank over its window, shown in the preview
    // Xlib buffers requests; without the flush the new cursor could wait until something else
    // sends them.
    XFlush(m_connection.display());
}

void X11Backend::disableSharedMemory()
{
    // Turned off before the bands are dropped, so sharing is already off when either part next
    // needs one.
    m_sharedMemory.disable();
    m_capture.dropBand();
    m_presenter.dropBands();
}

} // namespace ondessa::platform::x11
