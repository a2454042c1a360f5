#pragma once
// Keeps the saver's topmost windows above every other program's. Being topmost once is not
// enough: a window another program shows or raises topmost later (a notification, an on-screen
// display, an always-on-top program) goes above ours. While a topmost window of ours shows, an
// out-of-context WinEvent hook hears of other processes' windows being shown or restacked; the
// backend then looks, after the messages that brought the news, whether anything of theirs lies
// over ours, and raises ours again if so. Wine reports no such events (only windows created),
// so it also looks once per kLookInterval without news: a frame costs a flag test and a clock
// comparison. A program that raises itself again each time gets an answer at most once per
// kRaiseInterval, so two windows that each keep themselves on top do not take turns as fast as
// they can.

#include "platform/backend/WindowSystem.h"

#include <windows.h>

#include <functional>

namespace ondessa::platform::win32 {

class Win32TopmostKeeper {
public:
    static constexpr auto kRaiseInterval = std::chrono::milliseconds(100);
    static constexpr auto kLookInterval = std::chrono::milliseconds(500);

    Win32TopmostKeeper() = default;
    ~Win32TopmostKeeper();
    Win32TopmostKeeper(const Win32TopmostKeeper&) = delete;
    Win32TopmostKeeper& operator=(const Win32TopmostKeeper&) = delete;

    // Hears of other programs' windows while `on`: while a topmost window of ours shows.
    void watch(bool on);
    // Another program's window was shown or restacked (the hook's news).
    void noteRestack() { m_restacked = true; }
    // Whether it is time to look at the stacking: while watching, news came or the last look is
    // kLookInterval ago, and the last raise is long enough ago.
    bool lookDue(TimePoint now) const
    {
        return m_watching && (m_restacked || now - m_lastLook >= kLookInterval) && now - m_lastRaise >= kRaiseInterval;
    }
    // The stacking was looked at, and ours raised where `raised`.
    void looked(TimePoint now, bool raised);

    // Whether a visible window for which `ours` is false lies above `window` and overlaps it.
    static bool coveredByOthers(HWND window, const std::function<bool(HWND)>& ours);

private:
    static void CALLBACK onWinEvent(HWINEVENTHOOK hook, DWORD event, HWND hwnd, LONG object, LONG child, DWORD thread, DWORD time);

    bool m_watching = false;
    HWINEVENTHOOK m_hook = nullptr; // null also where the system refuses it
    bool m_restacked = false;
    TimePoint m_lastLook {};
    TimePoint m_lastRaise {};
};

} // namespace ondessa::platform::win32
