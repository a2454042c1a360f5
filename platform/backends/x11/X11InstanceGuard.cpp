#include "platform/backends/x11/X11InstanceGuard.h"

#include <cctype>

namespace ondessa::platform::x11 {

X11InstanceGuard::X11InstanceGuard(Display* display, ::Window root, const std::string& instanceName)
    : m_display(display)
    , m_root(root)
    , m_prefix("_")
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

bool X11InstanceGuard::claim()
{
    if (m_claimed)
        return m_anotherInstanceRunning;
    m_claimed = true;

    std::string names[kSlots];
    char* namePointers[kSlots] = {};
    for (int slot = 0; slot < kSlots; ++slot) {
        names[slot] = selectionName(slot);
        namePointers[slot] = names[slot].data();
    }
    Atom slots[kSlots] = {};
    XInternAtoms(m_display, namePointers, kSlots, False, slots);

    // Never mapped: it only names this instance as the selection's owner. Closing the
    // connection destroys it and frees the selection.
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    m_owner = XCreateWindow(m_display, m_root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, CWOverrideRedirect,
        &attributes);

    XGrabServer(m_display);
    int freeSlot = -1;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (XGetSelectionOwner(m_display, slots[slot]) != None)
            m_anotherInstanceRunning = true;
        else if (freeSlot < 0)
            freeSlot = slot;
    }
    if (freeSlot >= 0)
        XSetSelectionOwner(m_display, slots[freeSlot], m_owner, CurrentTime);
    XUngrabServer(m_display);
    XSync(m_display, False);
    return m_anotherInstanceRunning;
}

} // namespace ondessa::platform::x11
