#include "platform/backends/x11/X11Backend.h"

#include "platform/backends/x11/X11KeyMap.h"

#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <poll.h>

#include <cerrno>
#include <ctime>

namespace ondessa::platform::x11 {

namespace {

// The runtime polls tens of thousands of times a second while it paces animation; between
// socket reads it only looks at Xlib's queue, which costs next to nothing.
constexpr auto kSocketReadInterval = std::chrono::milliseconds(1);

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

template<typename PointerEvent>
graphics::Point X11Backend::positionIn(WindowHandle window, const PointerEvent& event) const
{
    if (event.same_screen)
        return { event.x, event.y };
    // The grab reports the pointer on another X screen with no position in the window; its
    // place on the desktop gives one.
    const WindowState* state = findWindow(window);
    if (!state)
        return { event.x, event.y };
    const graphics::Point onDesktop = fromRoot(event.root, { event.x_root, event.y_root });
    const graphics::Rect place = m_screens[std::size_t(state->screen)].desktop;
    return { onDesktop.x - place.x - state->bounds.x, onDesktop.y - place.y - state->bounds.y };
}

std::optional<Event> X11Backend::pollEvent()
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
        // Whether the socket is due a look needs the clock, read only on the polls IdleTurns
        // picks: most polls come back to back from a pacing loop.
        if (!m_idlePolls.readsClock())
            return std::nullopt;
        const TimePoint current = now();
        if (current - m_lastSocketRead < kSocketReadInterval)
            return std::nullopt;
        m_lastSocketRead = current;
        if (XEventsQueued(m_display, QueuedAfterFlush) == 0)
            return std::nullopt;
        m_idlePolls.busy();
    }
}

std::optional<Event> X11Backend::translate(const XEvent& event)
{
    if (event.type == m_shmCompletionType && m_shmCompletionType >= 0) {
        noteCompletion(reinterpret_cast<const XShmCompletionEvent&>(event));
        return std::nullopt;
    }

    if (isRoot(event.xany.window) || (m_randrEventBase >= 0 && event.type >= m_randrEventBase && event.type <= m_randrEventBase + RRNotify))
        return noteRootChange(event);

    switch (event.type) {
    case MotionNotify: {
        const WindowHandle window = handleOf(event.xmotion.window);
        if (window == kNoWindow)
            return std::nullopt;
        return MouseMoveEvent { window, positionIn(window, event.xmotion), buttonBits(event.xmotion.state),
            shiftBits(event.xmotion.state) };
    }
    case ButtonPress:
    case ButtonRelease: {
        const WindowHandle window = handleOf(event.xbutton.window);
        const int button = buttonBit(event.xbutton.button);
        if (window == kNoWindow || button == 0)
            return std::nullopt;
        return MouseButtonEvent { window, positionIn(window, event.xbutton), button, event.type == ButtonPress,
            shiftBits(event.xbutton.state) };
    }
    case KeyPress:
    case KeyRelease: {
        const WindowHandle window = handleOf(event.xkey.window);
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
        const WindowHandle window = handleOf(event.xexpose.window);
        if (window == kNoWindow)
            return std::nullopt;
        return ExposeEvent { window,
            { event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height } };
    }
    case MapNotify:
        requestFocus(handleOf(event.xmap.window));
        return std::nullopt;
    case VisibilityNotify:
    case UnmapNotify:
        keepFullScreen(handleOf(event.xany.window), event);
        if (event.type == UnmapNotify)
            keepMessageBoxShown(handleOf(event.xunmap.window));
        return std::nullopt;
    case ReparentNotify:
        keepMessageBoxShown(handleOf(event.xreparent.window));
        return std::nullopt;
    case PropertyNotify:
        if (event.xproperty.atom == m_atoms.wmState)
            keepMessageBoxShown(handleOf(event.xproperty.window));
        return std::nullopt;
    case DestroyNotify: {
        const WindowHandle window = handleOf(event.xdestroywindow.window);
        WindowState* state = findWindow(window);
        if (!state)
            return std::nullopt;
        state->destroyedByOthers = true;
        state->grabbing = false; // the server let go of grabs on it
        return WindowDestroyedEvent { window };
    }
    case ConfigureNotify: {
        if (m_givenWindow && event.xconfigure.window == m_givenWindow) {
            // The daemon's window (or the preview) changed size or place: the program follows.
            readGivenWindowBounds();
            if (WindowState* state = findWindow(handleOf(m_givenWindow)))
                state->bounds = m_givenBounds;
            if (!readMonitors())
                return std::nullopt;
            return DisplayChangedEvent {};
        }
        // A window manager may have overruled our size; the shared image follows the real one.
        if (WindowState* state = findWindow(handleOf(event.xconfigure.window))) {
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
        const WindowHandle window = handleOf(event.xclient.window);
        if (window == kNoWindow || event.xclient.message_type != m_atoms.wmProtocols || event.xclient.format != 32
            || Atom(event.xclient.data.l[0]) != m_atoms.wmDeleteWindow)
            return std::nullopt;
        return CloseRequestEvent { window };
    }
    default:
        return std::nullopt;
    }
}

void X11Backend::keepFullScreen(WindowHandle handle, const XEvent& event)
{
    WindowState* state = findWindow(handle);
    const bool overTheDesktop = state && (state->kind == WindowKind::FullScreen || state->kind == WindowKind::Cover);
    if (!overTheDesktop || !state->shown || state->destroyedByOthers || state->given)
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
    showWindow(handle);
}

bool X11Backend::readSocket(int timeoutMicroseconds)
{
    // A termination signal wakes the wait too: the next poll reports it.
    pollfd descriptors[2] = { { ConnectionNumber(m_display), POLLIN, 0 },
        { m_terminationSignals ? m_terminationSignals->descriptor() : -1, POLLIN, 0 } };
    const timespec timeout { timeoutMicroseconds / 1000000, long(timeoutMicroseconds % 1000000) * 1000 };
    const int ready = ppoll(descriptors, descriptors[1].fd >= 0 ? 2 : 1, &timeout, nullptr);
    const bool terminating = m_terminationSignals && m_terminationSignals->requested();
    if (ready <= 0 || descriptors[0].revents == 0)
        return terminating;
    m_lastSocketRead = Clock::now();
    m_idlePolls.busy();
    // Reads what arrived into Xlib's queue; a closed connection ends in the I/O error handler.
    return XEventsQueued(m_display, QueuedAfterReading) > 0 || terminating;
}

void X11Backend::waitForEvents(TimePoint deadline)
{
    if (XEventsQueued(m_display, QueuedAfterFlush) > 0)
        return;
    m_lastSocketRead = Clock::now();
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
void X11Backend::refuseSelectionRequest(const XSelectionRequestEvent& request)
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

} // namespace ondessa::platform::x11
