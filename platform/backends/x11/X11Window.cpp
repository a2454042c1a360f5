#include "platform/backends/x11/X11Backend.h"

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

} // namespace

X11Backend::WindowState* X11Backend::findWindow(WindowHandle window)
{
    const auto found = m_windows.find(window);
    return found == m_windows.end() ? nullptr : &found->second;
}

const X11Backend::WindowState* X11Backend::findWindow(WindowHandle window) const
{
    const auto found = m_windows.find(window);
    return found == m_windows.end() ? nullptr : &found->second;
}

WindowHandle X11Backend::handleOf(::Window xWindow) const
{
    for (const auto& [handle, state] : m_windows)
        if (state.xWindow == xWindow)
            return handle;
    return kNoWindow;
}

X11WindowSystem::NativeWindow X11Backend::nativeWindow(WindowHandle window) const
{
    const WindowState* state = findWindow(window);
    return state ? state->xWindow : 0;
}

WindowHandle X11Backend::createWindow(const WindowDescription& description)
{
    WindowState state;
    state.kind = description.kind;
    if (state.kind == WindowKind::FullScreen && m_givenWindow) {
        // Already there, shown and selected for its size and end (adoptGivenWindow).
        state.xWindow = m_givenWindow;
        state.given = true;
        state.bounds = m_givenBounds;
        const WindowHandle handle = m_nextHandle++;
        m_windows.emplace(handle, std::move(state));
        return handle;
    }
    state.screen = description.screen >= 0 && std::size_t(description.screen) < m_screens.size() ? description.screen : 0;
    graphics::Rect bounds = description.bounds;
    if (state.kind == WindowKind::FullScreen && bounds.isEmpty())
        bounds = m_monitors.front().bounds;
    state.bounds = toRoot(state.screen, bounds);
    state.bounds.width = std::clamp(state.bounds.width, 1, 32767);
    state.bounds.height = std::clamp(state.bounds.height, 1, 32767);
    const ScreenPlace& place = m_screens[std::size_t(state.screen)];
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
        attributes.event_mask |= PropertyChangeMask; // its WM_STATE: see keepMessageBoxShown
    attributes.override_redirect = overTheDesktop ? True : False;
    attributes.cursor = m_cursorVisible && state.kind != WindowKind::Cover ? None : blankCursor();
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

void X11Backend::applyWindowProperties(const WindowState& state, const WindowDescription& description)
{
    const ::Window window = state.xWindow;
    const auto* title = reinterpret_cast<const unsigned char*>(description.title.data());
    const int titleLength = int(description.title.size());
    XChangeProperty(m_display, window, XA_WM_NAME, isAscii(description.title) ? XA_STRING : m_atoms.utf8String, 8,
        PropModeReplace, title, titleLength);
    XChangeProperty(m_display, window, m_atoms.netWmName, m_atoms.utf8String, 8, PropModeReplace, title, titleLength);

    XClassHint classHint {};
    std::string instanceName = m_identity.name;
    std::string className = m_identity.windowClassName;
    classHint.res_name = instanceName.data();
    classHint.res_class = className.data();
    XSetClassHint(m_display, window, &classHint);

    const long pid = long(getpid());
    XChangeProperty(m_display, window, m_atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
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
        XChangeProperty(m_display, window, m_atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(cardinals.data()), int(cardinals.size()));
    }

    if (state.kind == WindowKind::FullScreen || state.kind == WindowKind::Cover)
        return; // override-redirect: no window manager will read anything else

    Atom protocols[] = { m_atoms.wmDeleteWindow };
    XSetWMProtocols(m_display, window, protocols, 1);

    XWMHints hints {};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(m_display, window, &hints);

    std::vector<Atom> netState;
    if (!description.showInTaskbar) {
        netState.push_back(m_atoms.netWmStateSkipTaskbar);
        netState.push_back(m_atoms.netWmStateSkipPager);
    }
    if (state.kind == WindowKind::MessageDialog)
        netState.push_back(m_atoms.netWmStateModal); // a click on its dialog leaves the focus with it

    if (state.kind == WindowKind::Dialog) {
        // flags = decorations given; decorations = none
        const long motif[5] = { 2, 0, 0, 0, 0 };
        XChangeProperty(m_display, window, m_atoms.motifHints, m_atoms.motifHints, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(motif), 5);
        const Atom type = m_atoms.netWmWindowTypeNormal;
        XChangeProperty(m_display, window, m_atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(&type), 1);
    } else {
        // A fixed-size box that belongs to the dialog it speaks for: it can be moved and
        // closed, not resized, maximised or iconified. Some window managers (openbox) offer
        // iconify whatever the Motif bits say: keepMessageBoxShown brings it straight back.
        const long motif[5] = { 1, 4 | 32, 0, 0, 0 }; // flags = functions given; functions = move, close
        XChangeProperty(m_display, window, m_atoms.motifHints, m_atoms.motifHints, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(motif), 5);
        const Atom type = m_atoms.netWmWindowTypeDialog;
        XChangeProperty(m_display, window, m_atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(&type), 1);
        const WindowState* owner = findWindow(state.owner);
        XSetTransientForHint(m_display, window, owner ? owner->xWindow : m_root);
    }
    XChangeProperty(m_display, window, m_atoms.netWmState, XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(netState.data()), int(netState.size()));
    applySizeHints(state);
}

void X11Backend::applySizeHints(const WindowState& state)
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

void X11Backend::destroyWindow(WindowHandle window)
{
    WindowState* state = findWindow(window);
    if (!state)
        return;
    releaseInput(*state);
    destroySharedImage(*state);
    const WindowHandle focusNext = state->kind == WindowKind::MessageDialog && state->shown ? state->owner : kNoWindow;
    if (!state->destroyedByOthers && !state->given)
        XDestroyWindow(m_display, state->xWindow);
    XSync(m_display, False); // errors of requests still on their way to it are expected, not reported
    X11ErrorTrap::disownWindow(state->xWindow);
    m_windows.erase(window);
    requestFocus(focusNext);
}

void X11Backend::setWindowBounds(WindowHandle window, graphics::Rect bounds)
{
    WindowState* state = findWindow(window);
    if (!state || state->given) // its size is the daemon's to set; we follow it
        return;
    bounds = toRoot(state->screen, bounds);
    bounds.width = std::clamp(bounds.width, 1, 32767);
    bounds.height = std::clamp(bounds.height, 1, 32767);
    state->bounds = bounds;
    applySizeHints(*state);
    XMoveResizeWindow(m_display, state->xWindow, bounds.x, bounds.y, unsigned(bounds.width), unsigned(bounds.height));
    XFlush(m_display);
}

void X11Backend::showWindow(WindowHandle window)
{
    WindowState* state = findWindow(window);
    if (!state || state->shown)
        return;
    if (state->given) {
        state->shown = true; // the daemon shows it and holds the input
        return;
    }
    if (state->kind == WindowKind::FullScreen)
        grabInput(*state); // before anything shows; throws when the input stays elsewhere
    state->shown = true;
    state->shownSerial = ++m_shownSerial; // dialogs ask for the focus once mapped
    XMapRaised(m_display, state->xWindow);
    if (state->kind == WindowKind::FullScreen) {
        XSync(m_display, False); // override-redirect: viewable once the server has mapped it
        if (!holdInputOn(state->xWindow)) {
            hideWindow(window);
            throw DisplayFailure(m_identity.name + ": the full-screen window was taken away as it opened");
        }
    }
    XFlush(m_display);
}

void X11Backend::hideWindow(WindowHandle window)
{
    WindowState* state = findWindow(window);
    if (!state || !state->shown)
        return;
    state->shown = false;
    if (state->given)
        return; // unmapped, it would show the desktop the daemon hides
    releaseInput(*state);
    if (state->kind == WindowKind::FullScreen || state->kind == WindowKind::Cover)
        XUnmapWindow(m_display, state->xWindow);
    else
        XWithdrawWindow(m_display, state->xWindow, m_screens[std::size_t(state->screen)].number);
    if (state->kind == WindowKind::MessageDialog)
        requestFocus(state->owner); // back to the dialog it spoke for
    XFlush(m_display);
}

// A shown message box holds its dialog's input, so it must not stay off the screen: when
// another client unmaps it (the window manager then lets it go, back to the root) or has it
// iconified, it is mapped and raised again. A window manager that hides it with its dialog
// (on another virtual desktop) leaves it framed in the normal state, and so do we.
void X11Backend::keepMessageBoxShown(WindowHandle handle)
{
    const WindowState* state = findWindow(handle);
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
    if (XGetWindowProperty(m_display, state->xWindow, m_atoms.wmState, 0, 1, False, m_atoms.wmState, &type, &format,
            &count, &remaining, &data)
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

bool X11Backend::holdInputOn(::Window window)
{
    const bool keyboard = XGrabKeyboard(m_display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    const bool pointer = XGrabPointer(m_display, window, False, kPointerGrabEvents, GrabModeAsync, GrabModeAsync, None,
                             m_cursorVisible ? None : blankCursor(), CurrentTime)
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

void X11Backend::grabInput(WindowState& state)
{
    // Another client (an open menu, a virtual-machine or remote-desktop viewer) may hold a grab.
    // Wait a few seconds for it, holding nothing meanwhile, so the user's keys still go where
    // they went. Both grabs are taken on the root window, which is always viewable, and move
    // to the full-screen window once it is mapped.
    constexpr auto kPatience = std::chrono::seconds(3);
    constexpr auto kInterval = std::chrono::milliseconds(20);
    const TimePoint giveUp = Clock::now() + kPatience;
    while (!holdInputOn(m_root)) {
        if (Clock::now() >= giveUp) {
            const bool keyboardFree = XGrabKeyboard(m_display, m_root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
            if (keyboardFree)
                XUngrabKeyboard(m_display, CurrentTime);
            const bool pointerFree = XGrabPointer(m_display, m_root, False, kPointerGrabEvents, GrabModeAsync,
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

void X11Backend::releaseInput(WindowState& state)
{
    if (!state.grabbing)
        return;
    state.grabbing = false;
    XUngrabKeyboard(m_display, CurrentTime);
    XUngrabPointer(m_display, CurrentTime);
    XFlush(m_display);
}

} // namespace ondessa::platform::x11
