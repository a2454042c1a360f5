#include "platform/backends/x11/X11Backend.h"

#include "platform/core/ProgramName.h"

#include <cctype>
#include <string>

namespace ondessa::platform::x11 {

// Every running instance owns one selection of a small family on the display itself. The
// display is the same however its name was written (":71", ":71.0", "unix:71") and whatever
// the environment, only clients the display admits can see or take a selection, and the
// server lets go of an owner's selection the moment its connection closes, however the
// process ended. The owners are counted and a free slot taken under a server grab, so two
// instances starting at once cannot both find none.
bool X11Backend::claimInstance()
{
    if (m_instanceClaimed)
        return m_anotherInstanceRunning;
    m_instanceClaimed = true;

    std::string prefix = "_";
    for (const char c : programName())
        prefix += char(std::toupper(static_cast<unsigned char>(c)));
    prefix += "_INSTANCE_";
    std::string names[kInstanceSlots];
    char* namePointers[kInstanceSlots] = {};
    for (int slot = 0; slot < kInstanceSlots; ++slot) {
        names[slot] = prefix + std::to_string(slot);
        namePointers[slot] = names[slot].data();
    }
    Atom slots[kInstanceSlots] = {};
    XInternAtoms(m_display, namePointers, kInstanceSlots, False, slots);

    // Never mapped: it only names this instance as the selection's owner.
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    m_instanceWindow = XCreateWindow(m_display, m_root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
        CWOverrideRedirect, &attributes);

    XGrabServer(m_display);
    int freeSlot = -1;
    for (int slot = 0; slot < kInstanceSlots; ++slot) {
        if (XGetSelectionOwner(m_display, slots[slot]) != None)
            m_anotherInstanceRunning = true;
        else if (freeSlot < 0)
            freeSlot = slot;
    }
    if (freeSlot >= 0)
        XSetSelectionOwner(m_display, slots[freeSlot], m_instanceWindow, CurrentTime);
    XUngrabServer(m_display);
    XSync(m_display, False);
    return m_anotherInstanceRunning;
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
