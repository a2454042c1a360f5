#include "platform/backends/x11/X11Windows.h"

#include "platform/backend/DisplayFailure.h"
#include "platform/backends/x11/X11ErrorTrap.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ondessa::platform::x11 {

namespace {

constexpr long kInputEvents = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask
    | PointerMotionMask | StructureNotifyMask;
constexpr unsigned kPointerGrabEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

bool isAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

::Window windowProperty(Display* display, ::Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    ::Window result = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining, &data)
            == Success
        && data && type == XA_WINDOW && format == 32 && count == 1)
        result = ::Window(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return result;
}

} // namespace

X11Windows::X11Windows(X11Connection& connection, X11Monitors& monitors, X11Cursor& cursor,
    X11InstanceGuard& instanceGuard, const ProgramIdentity& identity)
    : m_connection(connection)
    , m_display(connection.display())
    , m_monitors(monitors)
    , m_cursor(cursor)
    , m_instanceGuard(instanceGuard)
    , m_identity(identity)
{
}

X11Windows::~X11Windows()
{
    for (auto& [handle, state] : m_windows) {
        releaseInput(state);
        if (!state.destroyedByOthers)
            XDestroyWindow(m_display, state.xWindow);
        m_connection.disownOnClose(state.xWindow);
    }
}

X11Window* X11Windows::find(WindowHandle window)
{
    const auto found = m_windows.find(window);
    return found == m_windows.end() ? nullptr : &found->second;
}

const X11Window* X11Windows::find(WindowHandle window) const
{
    const auto found = m_windows.find(window);
    return found == m_windows.end() ? nullptr : &found->second;
}

WindowHandle X11Windows::handleOf(::Window xWindow) const
{
    for (const auto& [handle, state] : m_windows)
        if (state.xWindow == xWindow)
            return handle;
    return kNoWindow;
}

WindowHandle X11Windows::create(const WindowDescription& description)
{
    X11Window state;
    state.kind = description.kind;
    state.screen = description.screen >= 0 && std::size_t(description.screen) < m_monitors.screenCount() ? description.screen : 0;
    graphics::Rect bounds = description.bounds;
    if (state.kind == WindowKind::FullScreen && bounds.isEmpty())
        bounds = m_monitors.monitors().front().bounds;
    state.bounds = m_monitors.toRoot(state.screen, bounds);
    state.bounds.width = std::clamp(state.bounds.width, 1, 32767);
    state.bounds.height = std::clamp(state.bounds.height, 1, 32767);
    const X11Monitors::ScreenPlace& place = m_monitors.screen(state.screen);
    const bool overTheDesktop = state.kind == WindowKind::FullScreen || state.kind == WindowKind::Cover;

    XSetWindowAttributes attributes {};
    // No background: until the first present the window keeps what was on the screen, no flash.
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.colormap = place.colormap;
    // A cover takes no input: the saver's grab reports the pointer over it to the saver.
    attributes.event_mask = state.kind == WindowKind::Cover ? ExposureMask | StructureNotifyMask | VisibilityChangeMask
                                                            : kInputEvents | (overTheDesktop ? VisibilityChangeMask : 0);
    if (state.kind == WindowKind::MessageDialog)
        attributes.event_mask |= PropertyChangeMask; // its WM_STATE: see X11EventPump::keepMessageBoxShown
    attributes.override_redirect = overTheDesktop ? True : False;
    attributes.cursor = m_cursor.forWindow(state.kind);
    const unsigned long mask = CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask | CWOverrideRedirect | CWCursor;

    state.xWindow = XCreateWindow(m_display, place.root, state.bounds.x, state.bounds.y, unsigned(state.bounds.width),
        unsigned(state.bounds.height), 0, place.depth, InputOutput, place.visual, mask, &attributes);
    if (!state.xWindow)
        return kNoWindow;
    X11ErrorTrap::ownWindow(state.xWindow);

    if (state.kind == WindowKind::MessageDialog)
        state.owner = topmostDialog();
    applyWindowProperties(state, description);
    const WindowHandle handle = m_nextHandle++;
    m_windows.emplace(handle, std::move(state));
    return handle;
}

void X11Windows::applyWindowProperties(const X11Window& state, const WindowDescription& description)
{
    const X11Connection::Atoms& atoms = m_connection.atoms();
    const ::Window window = state.xWindow;
    const auto* title = reinterpret_cast<const unsigned char*>(description.title.data());
    const int titleLength = int(description.title.size());
    XChangeProperty(m_display, window, XA_WM_NAME, isAscii(description.title) ? XA_STRING : atoms.utf8String, 8,
        PropModeReplace, title, titleLength);
    XChangeProperty(m_display, window, atoms.netWmName, atoms.utf8String, 8, PropModeReplace, title, titleLength);

    XClassHint classHint {};
    std::string instanceName = m_identity.name;
    std::string className = m_identity.windowClassName;
    classHint.res_name = instanceName.data();
    classHint.res_class = className.data();
    XSetClassHint(m_display, window, &classHint);

    const long pid = long(getpid());
    XChangeProperty(m_display, window, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&pid), 1);

    if (description.icon && !description.icon->isEmpty()) {
        // Format-32 properties travel as longs on the client side, whatever their width.
        const graphics::Surface& icon = *description.icon;
        std::vector<unsigned long> cardinals;
        cardinals.reserve(2 + std::size_t(icon.width()) * std::size_t(icon.height()));
        cardinals.push_back(unsigned(icon.width()));
        cardinals.push_back(unsigned(icon.height()));
        for (int y = 0; y < icon.height(); ++y)
            cardinals.insert(cardinals.end(), icon.row(y), icon.row(y) + icon.width());
        XChangeProperty(m_display, window, atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(cardinals.data()), int(cardinals.size()));
    }

    if (state.kind == WindowKind::FullScreen || state.kind == WindowKind::Cover)
        return; // override-redirect: no window manager will read anything else

    Atom protocols[] = { atoms.wmDeleteWindow };
    XSetWMProtocols(m_display, window, protocols, 1);

    XWMHints hints {};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(m_display, window, &hints);

    std::vector<Atom> netState;
    if (!description.showInTaskbar) {
        netState.push_back(atoms.netWmStateSkipTaskbar);
        netState.push_back(atoms.netWmStateSkipPager);
    }
    if (state.kind == WindowKind::MessageDialog)
        netState.push_back(atoms.netWmStateModal); // a click on its dialog leaves the focus with it

    if (state.kind == WindowKind::Dialog) {
        // flags = decorations given; decorations = none
        const long motif[5] = { 2, 0, 0, 0, 0 };
        XChangeProperty(m_display, window, atoms.motifHints, atoms.motifHints, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(motif), 5);
        const Atom type = atoms.netWmWindowTypeNormal;
        XChangeProperty(m_display, window, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(&type), 1);
    } else {
        // A fixed-size box that belongs to the dialog it speaks for: it can be moved and
        // closed, not resized, maximised or iconified. Some window managers (openbox) offer
        // iconify whatever the Motif bits say: the event pump brings it straight back.
        const long motif[5] = { 1, 4 | 32, 0, 0, 0 }; // flags = functions given; functions = move, close
        XChangeProperty(m_display, window, atoms.motifHints, atoms.motifHints, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(motif), 5);
        const Atom type = atoms.netWmWindowTypeDialog;
        XChangeProperty(m_display, window, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(&type), 1);
        const X11Window* owner = find(state.owner);
        XSetTransientForHint(m_display, window, owner ? owner->xWindow : m_connection.root());
    }
    XChangeProperty(m_display, window, atoms.netWmState, XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(netState.data()), int(netState.size()));
    applySizeHints(state);
}

void X11Windows::applySizeHints(const X11Window& state)
{
    if (state.kind == WindowKind::FullScreen || state.kind == WindowKind::Cover)
        return;
    // Exactly this place and size: the window manager should neither move nor resize it.
    XSizeHints* hints = XAllocSizeHints();
    if (!hints)
        return;
    hints->flags = USPosition | PPosition | USSize | PSize | PMinSize | PMaxSize | PWinGravity;
    hints->x = state.bounds.x;
    hints->y = state.bounds.y;
    hints->width = hints->min_width = hints->max_width = state.bounds.width;
    hints->height = hints->min_height = hints->max_height = state.bounds.height;
    hints->win_gravity = StaticGravity;
    XSetWMNormalHints(m_display, state.xWindow, hints);
    XFree(hints);
}

void X11Windows::destroy(WindowHandle window)
{
    X11Window* state = find(window);
    if (!state)
        return;
    releaseInput(*state);
    const WindowHandle focusNext = state->kind == WindowKind::MessageDialog && state->shown ? state->owner : kNoWindow;
    if (!state->destroyedByOthers)
        XDestroyWindow(m_display, state->xWindow);
    XSync(m_display, False); // errors of requests still on their way to it are expected, not reported
    X11ErrorTrap::disownWindow(state->xWindow);
    m_windows.erase(window);
    requestFocus(focusNext);
}

void X11Windows::setBounds(WindowHandle window, graphics::Rect bounds)
{
    X11Window* state = find(window);
    if (!state)
        return;
    bounds = m_monitors.toRoot(state->screen, bounds);
    bounds.width = std::clamp(bounds.width, 1, 32767);
    bounds.height = std::clamp(bounds.height, 1, 32767);
    state->bounds = bounds;
    applySizeHints(*state);
    XMoveResizeWindow(m_display, state->xWindow, bounds.x, bounds.y, unsigned(bounds.width), unsigned(bounds.height));
    XFlush(m_display);
}

void X11Windows::show(WindowHandle window)
{
    X11Window* state = find(window);
    if (!state || state->shown)
        return;
    if (state->kind == WindowKind::FullScreen)
        grabInput(*state); // before anything shows; throws when the input stays elsewhere
    state->shown = true;
    state->shownSerial = ++m_shownSerial; // dialogs ask for the focus once mapped
    XMapRaised(m_display, state->xWindow);
    if (state->kind == WindowKind::FullScreen) {
        XSync(m_display, False); // override-redirect: viewable once the server has mapped it
        if (!holdInputOn(state->xWindow)) {
            hide(window);
            throw DisplayFailure(m_identity.name + ": the full-screen window was taken away as it opened");
        }
    }
    XFlush(m_display);
}

void X11Windows::hide(WindowHandle window)
{
    X11Window* state = find(window);
    if (!state || !state->shown)
        return;
    state->shown = false;
    releaseInput(*state);
    if (state->kind == WindowKind::FullScreen || state->kind == WindowKind::Cover)
        XUnmapWindow(m_display, state->xWindow);
    else
        XWithdrawWindow(m_display, state->xWindow, m_monitors.screen(state->screen).number);
    if (state->kind == WindowKind::MessageDialog)
        requestFocus(state->owner); // back to the dialog it spoke for
    XFlush(m_display);
}

bool X11Windows::holdInputOn(::Window window)
{
    const bool keyboard = XGrabKeyboard(m_display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    const bool pointer = XGrabPointer(m_display, window, False, kPointerGrabEvents, GrabModeAsync, GrabModeAsync, None,
                             m_cursor.forGrab(), CurrentTime)
        == GrabSuccess;
    if (keyboard && pointer)
        return true;
    if (keyboard)
        XUngrabKeyboard(m_display, CurrentTime);
    if (pointer)
        XUngrabPointer(m_display, CurrentTime);
    XFlush(m_display);
    return false;
}

void X11Windows::grabInput(X11Window& state)
{
    // Another client (an open menu, a virtual-machine or remote-desktop viewer) may hold a grab.
    // Wait a few seconds for it, holding nothing meanwhile, so the user's keys still go where
    // they went. Both grabs are taken on the root window, which is always viewable, and move
    // to the full-screen window once it is mapped.
    constexpr auto kPatience = std::chrono::seconds(3);
    constexpr auto kInterval = std::chrono::milliseconds(20);
    const TimePoint giveUp = Clock::now() + kPatience;
    while (!holdInputOn(m_connection.root())) {
        if (Clock::now() >= giveUp) {
            const bool keyboardFree = XGrabKeyboard(m_display, m_connection.root(), False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
            if (keyboardFree)
                XUngrabKeyboard(m_display, CurrentTime);
            const bool pointerFree = XGrabPointer(m_display, m_connection.root(), False, kPointerGrabEvents, GrabModeAsync,
                                         GrabModeAsync, None, None, CurrentTime)
                == GrabSuccess;
            if (pointerFree)
                XUngrabPointer(m_display, CurrentTime);
            XFlush(m_display);
            // Not another program's grab but a saver whose selection was taken from it.
            if (const std::optional<long> other = m_instanceGuard.otherSaverProcess())
                throw DisplayFailure(m_identity.name + ": not starting: another saver (process " + std::to_string(*other)
                    + ") is running on this display");
            const std::string held = !keyboardFree && !pointerFree ? "the keyboard and the pointer"
                : !keyboardFree                                    ? "the keyboard"
                                                                   : "the pointer";
            throw DisplayFailure(m_identity.name + ": cannot cover the screen: another program holds " + held
                + " (an open menu, or a virtual-machine or remote-desktop viewer)");
        }
        std::this_thread::sleep_for(kInterval);
    }
    state.grabbing = true;
}

void X11Windows::releaseInput(X11Window& state)
{
    if (!state.grabbing)
        return;
    state.grabbing = false;
    XUngrabKeyboard(m_display, CurrentTime);
    XUngrabPointer(m_display, CurrentTime);
    XFlush(m_display);
}

void X11Windows::applyCursor()
{
    for (const auto& [handle, state] : m_windows)
        m_cursor.apply(state);
}

// A window manager that follows the desktop conventions names its check window on the root,
// and the check window names itself; a stale property from one that has gone does not.
bool X11Windows::windowManagerRunning()
{
    const ::Window check = windowProperty(m_display, m_connection.root(), m_connection.atoms().netSupportingWmCheck);
    if (!check)
        return false;
    X11ErrorTrap trap(m_display);
    const ::Window self = windowProperty(m_display, check, m_connection.atoms().netSupportingWmCheck);
    return trap.finish() == Success && self == check;
}

// New dialogs and message boxes take the keyboard focus as they would on Windows. A window
// manager is asked for it as an application asks (some do not focus windows kept off the
// taskbar by themselves); without one, the focus is set directly, since keys would otherwise
// follow the pointer.
void X11Windows::requestFocus(WindowHandle handle)
{
    const X11Window* state = find(handle);
    if (!state || !state->shown || state->kind == WindowKind::FullScreen || state->kind == WindowKind::Cover
        || state->destroyedByOthers)
        return;
    if (windowManagerRunning()) {
        XEvent message {};
        message.xclient.type = ClientMessage;
        message.xclient.window = state->xWindow;
        message.xclient.message_type = m_connection.atoms().netActiveWindow;
        message.xclient.format = 32;
        message.xclient.data.l[0] = 1; // source: an application
        message.xclient.data.l[1] = CurrentTime;
        message.xclient.data.l[2] = 0;
        XSendEvent(m_display, m_connection.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    } else {
        // Refused (BadMatch) if it is no longer viewable by the time the server gets here.
        X11ErrorTrap trap(m_display);
        XSetInputFocus(m_display, state->xWindow, RevertToPointerRoot, CurrentTime);
        trap.finish();
    }
    XFlush(m_display);
}

// The shown dialog or message box shown last: the one a new message box belongs to, and the
// one the focus returns to when a message box goes.
WindowHandle X11Windows::topmostDialog(WindowHandle except) const
{
    WindowHandle found = kNoWindow;
    unsigned long latest = 0;
    for (const auto& [handle, state] : m_windows)
        if (handle != except && state.shown && state.kind != WindowKind::FullScreen && state.kind != WindowKind::Cover
            && !state.destroyedByOthers
            && state.shownSerial >= latest) {
            latest = state.shownSerial;
            found = handle;
        }
    return found;
}

} // namespace ondessa::platform::x11
