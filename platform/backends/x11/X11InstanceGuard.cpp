#include "platform/backends/x11/X11InstanceGuard.h"

#include "platform/backends/x11/X11ErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace ondessa::platform::x11 {

X11InstanceGuard::X11InstanceGuard(Display* display, ::Window root, const std::string& instanceName, std::string programName,
    ::Window givenWindow)
    : m_display(display)
    , m_root(root)
    , m_prefix("_")
    , m_programName(std::move(programName))
    , m_givenWindow(givenWindow)
{
    for (const char c : instanceName) {
        const auto byte = static_cast<unsigned char>(c);
        m_prefix += std::isalnum(byte) ? char(std::toupper(byte)) : '_';
    }
    m_prefix += '_';
}

std::string X11InstanceGuard::selectionName(int slot) const
{
    return m_prefix + std::to_string(slot);
}

std::optional<long> X11InstanceGuard::saverProcessOf(::Window owner) const
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::optional<long> process;
    X11ErrorTrap trap(m_display); // the owner may be gone by now
    if (XGetWindowProperty(m_display, owner, m_processProperty, 0, 1, False, XA_CARDINAL, &type, &format, &count,
            &remaining, &data)
            == Success
        && data && type == XA_CARDINAL && format == 32 && count == 1)
        process = *reinterpret_cast<long*>(data);
    if (data)
        XFree(data);
    if (trap.finish() != Success)
        return std::nullopt;
    return process;
}

::Window X11InstanceGuard::windowNamedOn(::Window window) const
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    ::Window named = None;
    X11ErrorTrap trap(m_display); // an owner gone with its connection, or the given window gone
    if (XGetWindowProperty(m_display, window, m_windowProperty, 0, 1, False, XA_WINDOW, &type, &format, &count,
            &remaining, &data)
            == Success
        && data && type == XA_WINDOW && format == 32 && count == 1)
        named = ::Window(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return trap.finish() == Success ? named : None;
}

bool X11InstanceGuard::claimGivenWindow()
{
    m_windowProperty = XInternAtom(m_display, (m_prefix + "WINDOW").c_str(), False);
    // Never mapped; closing the connection destroys it, and with it the mark. It names the
    // given window before the grab, so whoever finds it named there finds the link back too.
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    m_owner = XCreateWindow(m_display, m_root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, CWOverrideRedirect,
        &attributes);
    XChangeProperty(m_display, m_owner, m_windowProperty, XA_WINDOW, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&m_givenWindow), 1);

    XGrabServer(m_display);
    const ::Window other = windowNamedOn(m_givenWindow);
    m_anotherInstanceRunning = other != None && windowNamedOn(other) == m_givenWindow;
    if (!m_anotherInstanceRunning) {
        X11ErrorTrap trap(m_display); // the daemon may have destroyed its window already
        XChangeProperty(m_display, m_givenWindow, m_windowProperty, XA_WINDOW, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(&m_owner), 1);
        trap.finish();
    }
    XUngrabServer(m_display);
    XSync(m_display, False);
    return m_anotherInstanceRunning;
}

bool X11InstanceGuard::claim()
{
    if (m_claimed)
        return m_anotherInstanceRunning;
    m_claimed = true;
    if (m_givenWindow)
        return claimGivenWindow();

    std::string names[kSlots + 1];
    char* namePointers[kSlots + 1] = {};
    for (int slot = 0; slot < kSlots; ++slot)
        names[slot] = selectionName(slot);
    names[kSlots] = m_prefix + "PROCESS";
    for (int index = 0; index <= kSlots; ++index)
        namePointers[index] = names[index].data();
    Atom atoms[kSlots + 1] = {};
    XInternAtoms(m_display, namePointers, kSlots + 1, False, atoms);
    const Atom* slots = atoms;
    m_processProperty = atoms[kSlots];

    // Never mapped: it only names this instance as the selection's owner. Closing the
    // connection destroys it and frees the selection. Marked before it owns anything, so
    // whoever finds it as an owner finds the mark too.
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    m_owner = XCreateWindow(m_display, m_root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, CWOverrideRedirect,
        &attributes);
    const long process = long(getpid());
    XChangeProperty(m_display, m_owner, m_processProperty, XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&process), 1);

    XGrabServer(m_display);
    int freeSlot = -1;
    int foreignSlot = -1;
    ::Window foreignOwner = None;
    bool saverRunning = false;
    // Every slot's owner asked for at once and the answers read after: one round trip, where
    // Xlib would wait for each answer in turn.
    xcb_connection_t* connection = XGetXCBConnection(m_display);
    xcb_get_selection_owner_cookie_t questions[kSlots];
    for (int slot = 0; slot < kSlots; ++slot)
        questions[slot] = xcb_get_selection_owner(connection, xcb_atom_t(slots[slot]));
    ::Window owners[kSlots] = {};
    for (int slot = 0; slot < kSlots; ++slot) {
        if (xcb_get_selection_owner_reply_t* answer = xcb_get_selection_owner_reply(connection, questions[slot], nullptr)) {
            owners[slot] = ::Window(answer->owner);
            std::free(answer);
        }
    }
    for (int slot = 0; slot < kSlots; ++slot) {
        const ::Window owner = owners[slot];
        if (owner == None) {
            if (freeSlot < 0)
                freeSlot = slot;
        } else if (saverProcessOf(owner)) {
            saverRunning = true;
        } else if (foreignSlot < 0) {
            foreignSlot = slot;
            foreignOwner = owner;
        }
    }
    m_anotherInstanceRunning = saverRunning || foreignSlot >= 0;
    if (freeSlot >= 0 && !m_anotherInstanceRunning)
        XSetSelectionOwner(m_display, slots[freeSlot], m_owner, CurrentTime);
    XUngrabServer(m_display);
    XSync(m_display, False);
    if (!saverRunning && foreignSlot >= 0)
        std::fprintf(stderr, "%s: not starting: %s, the mark of a running saver, is held by window 0x%lx, which is not a saver\n",
            m_programName.c_str(), selectionName(foreignSlot).c_str(), foreignOwner);
    return m_anotherInstanceRunning;
}

std::optional<long> X11InstanceGuard::otherSaverProcess() const
{
    if (!m_claimed)
        return std::nullopt;
    // Every saver's mark window is a child of the root, whether it still owns a selection or
    // another client took that from it.
    ::Window root = None, parent = None;
    ::Window* children = nullptr;
    unsigned count = 0;
    std::optional<long> found;
    if (XQueryTree(m_display, m_root, &root, &parent, &children, &count)) {
        for (unsigned index = 0; index < count && !found; ++index)
            if (children[index] != m_owner)
                found = saverProcessOf(children[index]);
    }
    if (children)
        XFree(children);
    return found;
}

} // namespace ondessa::platform::x11
