#include "platform/backends/win32/Win32TopmostKeeper.h"

namespace ondessa::platform::win32 {

namespace {

// Out-of-context callbacks run on the thread that set the hook, while it takes its messages;
// the callback has no pointer of its own, so the thread keeps its keeper's.
thread_local Win32TopmostKeeper* t_watching = nullptr;

} // namespace

Win32TopmostKeeper::~Win32TopmostKeeper()
{
    watch(false);
}

void Win32TopmostKeeper::watch(bool on)
{
    if (on == m_watching)
        return;
    m_watching = on;
    m_restacked = false;
    if (!on) {
        if (m_hook)
            UnhookWinEvent(m_hook);
        m_hook = nullptr;
        if (t_watching == this)
            t_watching = nullptr;
        return;
    }
    // Shown, hidden (what was under it may be another program's) and reordered; our own
    // process's windows say nothing: they move only as we move them.
    m_hook = SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_REORDER, nullptr, &Win32TopmostKeeper::onWinEvent, 0, 0,
        WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (m_hook)
        t_watching = this;
}

void Win32TopmostKeeper::looked(TimePoint now, bool raised)
{
    m_restacked = false;
    m_lastLook = now;
    if (raised)
        m_lastRaise = now;
}

bool Win32TopmostKeeper::coveredByOthers(HWND window, const std::function<bool(HWND)>& ours)
{
    RECT own {};
    if (!GetWindowRect(window, &own))
        return false;
    for (HWND above = GetWindow(window, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
        RECT theirs {};
        RECT overlap {};
        if (IsWindowVisible(above) && !ours(above) && GetWindowRect(above, &theirs) && IntersectRect(&overlap, &own, &theirs))
            return true;
    }
    return false;
}

void CALLBACK Win32TopmostKeeper::onWinEvent(HWINEVENTHOOK hook, DWORD, HWND, LONG object, LONG, DWORD, DWORD)
{
    if (object == OBJID_WINDOW && t_watching && t_watching->m_hook == hook)
        t_watching->noteRestack();
}

} // namespace ondessa::platform::win32
