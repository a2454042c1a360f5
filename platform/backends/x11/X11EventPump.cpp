#include "platform/backends/x11/X11EventPump.h"

#include "platform/backends/x11/X11ErrorTrap.h"
#include "platform/backends/x11/X11GivenWindow.h"
#include "platform/backends/x11/X11KeyMap.h"

#include <X11/Xatom.h>

#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <poll.h>

#include <cerrno>
#include <ctime>
#include <thread>

namespace ondessa::platform::x11 {

namespace {

int shiftBits(unsigned state)
{
    int bits = 0;
    if (state & ShiftMask)
        bits |= kShiftMask;
    if (state & ControlMask)
        bits |= kCtrlMask;
    if (state & Mod1Mask)
        bits |= kAltMask;
    return bits;
}

int buttonBits(unsigned state)
{
    int bits = 0;
    if (state & Button1Mask)
        bits |= kLeftButton;
    if (state & Button3Mask)
        bits |= kRightButton;
    if (state & Button2Mask)
        bits |= kMiddleButton;
    return bits;
}

int buttonBit(unsigned button)
{
    switch (button) {
    case Button1: return kLeftButton;
    case Button2: return kMiddleButton;
    case Button3: return kRightButton;
    default: return 0; // wheel and extra buttons: nothing the program handles
    }
}

// The state X reports is from before the key went down; the handlers see it as after.
int modifierBitOfKey(int keyCode)
{
    switch (keyCode) {
    case kKeyShift: return kShiftMask;
    case kKeyControl: return kCtrlMask;
    case kKeyMenu: return kAltMask;
    default: return 0;
    }
}

} // namespace

X11EventPump::X11EventPump(X11Connection& connection, X11SharedMemory& sharedMemory, X11Monitors& monitors,
    X11Windows& ownWindows, X11WindowLookup& windows)
    : m_connection(connection)
    , m_display(connection.display())
    , m_sharedMemory(sharedMemory)
    , m_monitors(monitors)
    , m_ownWindows(ownWindows)
    , m_windows(windows)
    , m_refreshRate(connection)
{
}

void X11EventPump::follow(X11GivenWindow& given)
{
    m_given = &given;
    m_terminationSignals = &given.terminationSignals();
}

template<typename PointerEvent>
graphics::Point X11EventPump::positionIn(WindowHandle window, const PointerEvent& event)
{
    if (event.same_screen)
        return { event.x, event.y };
    // The grab reports the pointer on another X screen with no position in the window; its
    // place on the desktop gives one.
    const X11Window* state = m_windows.findWindow(window);
    if (!state)
        return { event.x, event.y };
    const graphics::Point onDesktop = m_monitors.fromRoot(event.root, { event.x_root, event.y_root });
    const graphics::Rect place = m_monitors.screen(state->screen).desktop;
    return { onDesktop.x - place.x - state->bounds.x, onDesktop.y - place.y - state->bounds.y };
}

std::optional<Event> X11EventPump::pollEvent()
{
    if (m_terminationSignals && m_terminationSignals->requested())
        return TerminationRequestedEvent {};
    for (;;) {
        // QLength reads the queue's length without taking the display lock, which
        // XEventsQueued(QueuedAlready) does on every call: most calls here find nothing.
        while (QLength(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (std::optional<Event> translated = translate(event))
                return translated;
        }
        // Between socket reads only Xlib's queue is looked at, which costs next to nothing.
        if (!m_idlePolls.due([this] { return now(); }))
            return std::nullopt;
        if (XEventsQueued(m_display, QueuedAfterFlush) == 0)
            return std::nullopt;
        m_idlePolls.busy();
    }
}

std::optional<Event> X11EventPump::translate(const XEvent& event)
{
    if (event.type == m_sharedMemory.completionType() && m_sharedMemory.completionType() >= 0) {
        m_sharedMemory.noteCompletion(reinterpret_cast<const XShmCompletionEvent&>(event));
        return std::nullopt;
    }

    if (m_monitors.concerns(event)) {
        m_refreshRate.forget(); // a new mode brings its own rate
        return noteRootChange(event);
    }

    switch (event.type) {
    case MotionNotify: {
        const WindowHandle window = m_windows.handleOf(event.xmotion.window);
        if (window == kNoWindow)
            return std::nullopt;
        return MouseMoveEvent { window, positionIn(window, event.xmotion), buttonBits(event.xmotion.state),
            shiftBits(event.xmotion.state) };
    }
    case ButtonPress:
    case ButtonRelease: {
        const WindowHandle window = m_windows.handleOf(event.xbutton.window);
        const int button = buttonBit(event.xbutton.button);
        if (window == kNoWindow || button == 0)
            return std::nullopt;
        return MouseButtonEvent { window, positionIn(window, event.xbutton), button, event.type == ButtonPress,
            shiftBits(event.xbutton.state) };
    }
    case KeyPress:
    case KeyRelease: {
        const WindowHandle window = m_windows.handleOf(event.xkey.window);
        if (window == kNoWindow)
            return std::nullopt;
        XKeyEvent key = event.xkey;
        // Column 0: the key itself, whatever the modifiers make it type.
        KeySym keySym = XLookupKeysym(&key, 0);
        int shift = shiftBits(key.state);
        if (keySym == XK_ISO_Left_Tab)
            shift |= kShiftMask;
        const int keyCode = virtualKeyFromKeySym(keySym);
        const bool pressed = event.type == KeyPress;
        if (pressed)
            shift |= modifierBitOfKey(keyCode);
        else
            shift &= ~modifierBitOfKey(keyCode);
        // Keys without a code are still reported (as 0): any key must be able to end the saver.
        return KeyEvent { window, keyCode, pressed, shift };
    }
    case Expose: {
        const WindowHandle window = m_windows.handleOf(event.xexpose.window);
        if (window == kNoWindow)
            return std::nullopt;
        return ExposeEvent { window,
            { event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height } };
    }
    case MapNotify:
        m_ownWindows.requestFocus(m_windows.handleOf(event.xmap.window));
        return std::nullopt;
    case VisibilityNotify:
    case UnmapNotify:
        keepFullScreen(m_windows.handleOf(event.xany.window), event);
        if (event.type == UnmapNotify)
            keepMessageBoxShown(m_windows.handleOf(event.xunmap.window));
        return std::nullopt;
    case ReparentNotify:
        keepMessageBoxShown(m_windows.handleOf(event.xreparent.window));
        return std::nullopt;
    case PropertyNotify:
        if (event.xproperty.atom == m_connection.atoms().wmState)
            keepMessageBoxShown(m_windows.handleOf(event.xproperty.window));
        return std::nullopt;
    case DestroyNotify: {
        const WindowHandle window = m_windows.handleOf(event.xdestroywindow.window);
        X11Window* state = m_windows.findWindow(window);
        if (!state)
            return std::nullopt;
        state->destroyedByOthers = true;
        state->grabbing = false; // the server let go of grabs on it
        return WindowDestroyedEvent { window };
    }
    case ConfigureNotify: {
        if (m_given && event.xconfigure.window == m_given->xWindow()) {
            // The daemon's window (or the preview) changed size or place: the program follows.
            if (!m_given->followBounds())
                return std::nullopt;
            return DisplayChangedEvent {};
        }
        // A window manager may have overruled our size; the shared image follows the real one.
        if (X11Window* state = m_windows.findWindow(m_windows.handleOf(event.xconfigure.window))) {
            state->bounds.width = event.xconfigure.width;
            state->bounds.height = event.xconfigure.height;
        }
        return std::nullopt;
    }
    case SelectionRequest:
        refuseSelectionRequest(event.xselectionrequest);
        return std::nullopt;
    case MappingNotify: {
        XMappingEvent mapping = event.xmapping;
        XRefreshKeyboardMapping(&mapping);
        return std::nullopt;
    }
    case ClientMessage: {
        const WindowHandle window = m_windows.handleOf(event.xclient.window);
        if (window == kNoWindow || event.xclient.message_type != m_connection.atoms().wmProtocols || event.xclient.format != 32
            || Atom(event.xclient.data.l[0]) != m_connection.atoms().wmDeleteWindow)
            return std::nullopt;
        return CloseRequestEvent { window };
    }
    default:
        return std::nullopt;
    }
}

void X11EventPump::keepFullScreen(WindowHandle handle, const XEvent& event)
{
    // Only our own: a daemon's window is the daemon's to keep.
    X11Window* state = m_ownWindows.find(handle);
    const bool overTheDesktop = state && (state->kind == WindowKind::FullScreen || state->kind == WindowKind::Cover);
    if (!overTheDesktop || !state->shown || state->destroyedByOthers)
        return;
    if (event.type == VisibilityNotify) {
        // A window mapped or raised later (a notification) covers part of the saver.
        if (event.xvisibility.state != VisibilityUnobscured)
            XRaiseWindow(m_display, state->xWindow);
        XFlush(m_display);
        return;
    }
    // Destroying a window unmaps it first: once everything the server sent is here, a
    // destruction shows in the queue, and the window is not ours to show again.
    XSync(m_display, False);
    XEvent destroyed;
    if (XCheckTypedWindowEvent(m_display, state->xWindow, DestroyNotify, &destroyed)) {
        XPutBackEvent(m_display, &destroyed);
        return;
    }
    if (state->kind == WindowKind::Cover) {
        XMapRaised(m_display, state->xWindow);
        XFlush(m_display);
        return;
    }
    // Unmapped by another client: the server dropped our grabs with it. Show it again the way
    // it was first shown, input first.
    state->shown = false;
    state->grabbing = false;
    m_ownWindows.show(handle);
}

bool X11EventPump::readSocket(int timeoutMicroseconds)
{
    // A termination signal wakes the wait too: the next poll reports it.
    pollfd descriptors[2] = { { ConnectionNumber(m_display), POLLIN, 0 },
        { m_terminationSignals ? m_terminationSignals->descriptor() : -1, POLLIN, 0 } };
    const timespec timeout { timeoutMicroseconds / 1000000, long(timeoutMicroseconds % 1000000) * 1000 };
    const int ready = ppoll(descriptors, descriptors[1].fd >= 0 ? 2 : 1, &timeout, nullptr);
    const bool terminating = m_terminationSignals && m_terminationSignals->requested();
    if (ready <= 0 || descriptors[0].revents == 0)
        return terminating;
    m_idlePolls.looked(Clock::now());
    m_idlePolls.busy();
    // Reads what arrived into Xlib's queue; a closed connection ends in the I/O error handler.
    return XEventsQueued(m_display, QueuedAfterReading) > 0 || terminating;
}

void X11EventPump::waitForEvents(TimePoint deadline)
{
    if (XEventsQueued(m_display, QueuedAfterFlush) > 0)
        return;
    m_idlePolls.looked(Clock::now());
    m_idlePolls.busy(); // time passes in the wait
    for (;;) {
        const auto remaining = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        if (remaining <= 0)
            return;
        const int timeout = int(std::min<long long>(remaining, 1000000));
        if (readSocket(timeout))
            return;
    }
}

// Our instance selection holds no data: anyone asking for it is told so at once, rather than
// left waiting for an answer.
void X11EventPump::refuseSelectionRequest(const XSelectionRequestEvent& request)
{
    XEvent reply {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = m_display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = None;
    reply.xselection.time = request.time;
    XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
    XFlush(m_display);
}

std::optional<Event> X11EventPump::noteRootChange(const XEvent& event)
{
    if (event.type == PropertyNotify && event.xproperty.atom == XA_RESOURCE_MANAGER) {
        if (!m_connection.readDotsPerInch())
            return std::nullopt;
        return DisplayChangedEvent {};
    }
    if (!m_monitors.noteChange(event))
        return std::nullopt;
    return DisplayChangedEvent {};
}

// A shown message box holds its dialog's input, so it must not stay off the screen: when
// another client unmaps it (the window manager then lets it go, back to the root) or has it
// iconified, it is mapped and raised again. A window manager that hides it with its dialog
// (on another virtual desktop) leaves it framed in the normal state, and so do we.
void X11EventPump::keepMessageBoxShown(WindowHandle handle)
{
    const X11Window* state = m_ownWindows.find(handle);
    if (!state || state->kind != WindowKind::MessageDialog || !state->shown || state->destroyedByOthers)
        return;
    X11ErrorTrap trap(m_display); // it may be destroyed meanwhile
    XWindowAttributes attributes {};
    const bool read = XGetWindowAttributes(m_display, state->xWindow, &attributes) != 0;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned childCount = 0;
    const bool placed = XQueryTree(m_display, state->xWindow, &root, &parent, &children, &childCount) != 0;
    if (children)
        XFree(children);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    long wmState = WithdrawnState;
    const Atom wmStateAtom = m_connection.atoms().wmState;
    if (XGetWindowProperty(m_display, state->xWindow, wmStateAtom, 0, 1, False, wmStateAtom, &type, &format, &count,
            &remaining, &data)
            == Success
        && data && format == 32 && count == 1)
        wmState = *reinterpret_cast<long*>(data);
    if (data)
        XFree(data);
    if (trap.finish() != Success || !read || !placed || attributes.map_state != IsUnmapped)
        return;
    if (parent == root || wmState == IconicState) {
        XMapRaised(m_display, state->xWindow);
        XFlush(m_display);
    }
}

// The coarse clock is read without the time-stamp counter and costs a fraction of the precise
// one; its few milliseconds of resolution are plenty for timers and for pacing socket reads,
// which are asked for thousands of times a second. Both clocks count from the same origin.
TimePoint X11EventPump::now() const
{
    timespec coarse {};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &coarse);
    return TimePoint(std::chrono::seconds(coarse.tv_sec) + std::chrono::nanoseconds(coarse.tv_nsec));
}

void X11EventPump::waitForPuts(const std::function<bool()>& stillPending)
{
    const TimePoint giveUp = Clock::now() + std::chrono::seconds(1);
    while (stillPending()) {
        XEvent event;
        if (XCheckTypedEvent(m_display, m_sharedMemory.completionType(), &event)) {
            m_sharedMemory.noteCompletion(reinterpret_cast<const XShmCompletionEvent&>(event));
            continue;
        }
        const auto remaining = std::chrono::duration_cast<std::chrono::microseconds>(giveUp - Clock::now()).count();
        if (remaining <= 0) {
            // The server has carried out everything once XSync returns.
            XSync(m_display, False);
            m_sharedMemory.forgetPendingPuts();
            return;
        }
        readSocket(int(remaining));
    }
}

TimePoint X11EventPump::waitForRefresh(TimePoint due)
{
    XFlush(m_display);
    if (Clock::now() < due) {
        // Sleep through to the refresh: input and the server's "put done" notes stay in the
        // socket until the next poll reads them, so a frame costs one wake-up, not one per message.
        std::this_thread::sleep_until(due);
    } else {
        XEventsQueued(m_display, QueuedAfterReading);
    }
    m_idlePolls.busy(); // the next poll reads the clock: the socket is due a look after the sleep
    // The program draws again as soon as this returns: memory the server reads directly must
    // have been read by then (long since, normally, so this is one look at the socket).
    waitForPuts([&] { return m_sharedMemory.anyPutPending(); });
    return Clock::now();
}

} // namespace ondessa::platform::x11
