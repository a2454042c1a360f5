#include "platform/backends/x11/X11ErrorTrap.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <unordered_set>

namespace ondessa::platform::x11 {

namespace {

int g_firstErrorCode = Success;
// Xlib's handlers are the process's, so the name their lines start with is too.
std::string g_programName;
int g_trapDepth = 0;

std::unordered_set<XID>& ownWindows()
{
    static std::unordered_set<XID> windows;
    return windows;
}

int onProtocolError(Display* display, XErrorEvent* event)
{
    if (g_trapDepth > 0) {
        if (g_firstErrorCode == Success)
            g_firstErrorCode = event->error_code;
        return 0;
    }
    const bool toDestroyedWindow = event->error_code == BadWindow || event->error_code == BadDrawable;
    if (toDestroyedWindow && ownWindows().contains(event->resourceid))
        return 0;
    // Unexpected but recoverable: say so once per error and carry on.
    char text[128] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "%s: X error %s (request %d.%d)\n", g_programName.c_str(), text, int(event->request_code), int(event->minor_code));
    return 0;
}

int onConnectionLost(Display*)
{
    // The server drops our grabs itself; nothing left to release.
    std::fprintf(stderr, "%s: lost the connection to the display\n", g_programName.c_str());
    std::fflush(nullptr);
    _exit(1);
}

void installOnce()
{
    static const bool installed = [] {
        XSetErrorHandler(onProtocolError);
        XSetIOErrorHandler(onConnectionLost);
        return true;
    }();
    (void)installed;
}

} // namespace

void X11ErrorTrap::installHandlers(std::string_view programName)
{
    g_programName = programName;
    installOnce();
}

void X11ErrorTrap::ownWindow(XID window)
{
    ownWindows().insert(window);
}

void X11ErrorTrap::disownWindow(XID window)
{
    ownWindows().erase(window);
}

X11ErrorTrap::X11ErrorTrap(Display* display)
    : m_display(display)
    , m_outerCode(g_firstErrorCode)
{
    installOnce();
    XSync(m_display, False); // errors of earlier requests are not ours
    g_firstErrorCode = Success;
    ++g_trapDepth;
}

X11ErrorTrap::~X11ErrorTrap()
{
    if (!m_finished)
        finish();
}

int X11ErrorTrap::finish()
{
    if (m_finished)
        return Success;
    XSync(m_display, False);
    m_finished = true;
    --g_trapDepth;
    const int code = g_firstErrorCode;
    g_firstErrorCode = m_outerCode;
    return code;
}

} // namespace ondessa::platform::x11
