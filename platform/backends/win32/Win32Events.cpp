#include "platform/backends/win32/Win32Backend.h"

#include <windowsx.h>

#include <algorithm>

namespace ondessa::platform::win32 {

namespace {

// The longest an idle wait sleeps before it looks again; messages wake it at once.
constexpr auto kLongestIdleWait = std::chrono::seconds(1);

int shiftBits()
{
    int bits = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        bits |= kShiftMask;
    if (GetKeyState(VK_CONTROL) < 0)
        bits |= kCtrlMask;
    if (GetKeyState(VK_MENU) < 0)
        bits |= kAltMask;
    return bits;
}

int buttonBits(WPARAM keys)
{
    int bits = 0;
    if (keys & MK_LBUTTON)
        bits |= kLeftButton;
    if (keys & MK_RBUTTON)
        bits |= kRightButton;
    if (keys & MK_MBUTTON)
        bits |= kMiddleButton;
    return bits;
}

graphics::Point positionOf(LPARAM lParam)
{
    return { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
}

} // namespace

LRESULT CALLBACK Win32Backend::windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* backend = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!backend)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    return backend->handleMessage(hwnd, message, wParam, lParam);
}

std::optional<Event> Win32Backend::translate(WindowHandle window, UINT message, WPARAM wParam, LPARAM lParam) const
{
    switch (message) {
    case WM_MOUSEMOVE:
        return MouseMoveEvent { window, positionOf(lParam), buttonBits(wParam), shiftBits() };
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return MouseButtonEvent { window, positionOf(lParam), kLeftButton, message == WM_LBUTTONDOWN, shiftBits() };
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return MouseButtonEvent { window, positionOf(lParam), kRightButton, message == WM_RBUTTONDOWN, shiftBits() };
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        return MouseButtonEvent { window, positionOf(lParam), kMiddleButton, message == WM_MBUTTONDOWN, shiftBits() };
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // Virtual-key codes are the runtime's key codes. Every key is reported: any key must be
        // able to end the saver.
        return KeyEvent { window, int(wParam & 0xFF), message == WM_KEYDOWN || message == WM_SYSKEYDOWN, shiftBits() };
    case WM_CLOSE:
        return CloseRequestEvent { window };
    default:
        return std::nullopt;
    }
}

LRESULT Win32Backend::handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const WindowHandle window = handleOf(hwnd);
    WindowState* state = findWindow(window);
    if (!state)
        return DefWindowProcW(hwnd, message, wParam, lParam);

    // Every top-level window hears of it: the display is read again once, after this pump.
    if (changesDisplay(message, wParam))
        m_displayCheckPending = true;
    // The refresh is that of the monitor under the saver's window: either may have changed.
    if (message == WM_DISPLAYCHANGE || message == WM_WINDOWPOSCHANGED)
        m_refreshPeriod.reset();

    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint {};
        HDC dc = BeginPaint(hwnd, &paint);
        // Painted from the window's surface right here, so the window stays whole even while a
        // nested loop (a message box) keeps the runtime from running; the runtime hears of it too.
        repaint(*state, dc, paint.rcPaint);
        EndPaint(hwnd, &paint);
        const RECT& area = paint.rcPaint;
        if (area.right > area.left && area.bottom > area.top)
            m_events.push_back(ExposeEvent { window, { area.left, area.top, area.right - area.left, area.bottom - area.top } });
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    case WM_MOUSEACTIVATE:
        if (state->kind == WindowKind::Cover)
            return MA_NOACTIVATE; // a click there is the saver's input, and the saver keeps the keyboard
        break;
    case WM_ACTIVATEAPP:
        // Another program took the foreground: keys would go to it under the covered screen.
        // The saver ends, as the system's own do, like a window taken away for good.
        if (!wParam && state->kind == WindowKind::FullScreen && state->holdsKeyboard) {
            state->holdsKeyboard = false;
            m_events.push_back(WindowDestroyedEvent { window });
        }
        break;
    case WM_POWERBROADCAST:
    case WM_WTSSESSION_CHANGE:
        if (const auto change = Win32SessionWatch::pauseChangeOf(message, wParam, lParam)) {
            pausePainting(change->reason, change->paused);
            return message == WM_POWERBROADCAST ? TRUE : 0;
        }
        break;
    case WM_SETCURSOR:
        if ((m_cursorHidden || state->kind == WindowKind::Cover) && LOWORD(lParam) == HTCLIENT) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_DPICHANGED:
        if (!isTopmost(state->kind) && lParam)
            followDpiChange(*state, *reinterpret_cast<const RECT*>(lParam));
        break;
    case WM_SYSCOMMAND:
        // Windows asks the running program before it starts the screen saver: not over ours.
        if ((wParam & 0xFFF0) == SC_SCREENSAVE && state->kind == WindowKind::FullScreen)
            return 0;
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // Like X's implicit grab: the release comes to the window that saw the press.
        SetCapture(hwnd);
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        if (buttonBits(wParam) == 0 && GetCapture() == hwnd)
            ReleaseCapture();
        break;
    default:
        break;
    }

    if (std::optional<Event> event = translate(window, message, wParam, lParam)) {
        m_events.push_back(std::move(*event));
        // System keys still do what the system does with them (Alt+F4 asks to close).
        if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP)
            return DefWindowProcW(hwnd, message, wParam, lParam);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void Win32Backend::pumpMessages()
{
    const TimePoint current = now();
    m_idlePolls.looked(current);
    MSG message {};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            m_events.push_back(DisplayLostEvent {});
            return;
        }
        DispatchMessageW(&message);
    }
    if (m_topmostKeeper.lookDue(current))
        keepOnTop();
    if (m_displayCheckPending) {
        m_displayCheckPending = false;
        if (followDisplayChange())
            m_events.push_back(DisplayChangedEvent {});
    }
}

std::optional<Event> Win32Backend::pollEvent()
{
    // Between looks at the message queue only ours is looked at, which costs next to nothing.
    if (m_events.empty() && m_idlePolls.due([this] { return now(); }))
        pumpMessages();
    if (m_events.empty())
        return std::nullopt;
    m_idlePolls.busy();
    Event event = std::move(m_events.front());
    m_events.pop_front();
    return event;
}

void Win32Backend::waitForEvents(TimePoint deadline)
{
    pumpMessages();
    while (m_events.empty()) {
        Clock::duration wait = kLongestIdleWait;
        if (deadline != TimePoint::max()) {
            const auto remaining = deadline - now();
            if (remaining <= Clock::duration::zero())
                return;
            wait = std::min<Clock::duration>(remaining, wait);
        }
        // Rounded up, so the wait never ends just before the deadline and spins. Wakes for
        // messages already queued but not yet looked at, too.
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
        MsgWaitForMultipleObjectsEx(0, nullptr, DWORD(milliseconds), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        pumpMessages();
    }
}

std::chrono::nanoseconds Win32Backend::refreshPeriod() const
{
    if (m_refreshPeriod)
        return *m_refreshPeriod;
    HMONITOR monitor = MonitorFromPoint(POINT { 0, 0 }, MONITOR_DEFAULTTOPRIMARY);
    for (const auto& [handle, state] : m_windows)
        if (state.kind == WindowKind::FullScreen)
            monitor = MonitorFromWindow(state.hwnd, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFOEXW info {};
    info.cbSize = sizeof info;
    DEVMODEW mode {};
    mode.dmSize = sizeof mode;
    m_refreshPeriod = std::chrono::nanoseconds(0);
    // 0 and 1 mean "the hardware's default", which says nothing about the rate.
    if (GetMonitorInfoW(monitor, &info) && EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode)
        && mode.dmDisplayFrequency > 1)
        m_refreshPeriod = std::chrono::nanoseconds(1'000'000'000LL / mode.dmDisplayFrequency);
    return *m_refreshPeriod;
}

TimePoint Win32Backend::waitForRefresh(TimePoint due)
{
    GdiFlush(); // what was presented goes out before we sleep
    const TimePoint came = m_pacer.waitUntil(due);
    m_idlePolls.busy(); // the next poll looks at the queue: input may have come while we slept
    return came;
}

bool Win32Backend::sleep(std::chrono::nanoseconds atMost)
{
    LARGE_INTEGER due {};
    due.QuadPart = -std::max<LONGLONG>(1, atMost.count() / 100); // relative, in 100 ns units
    const bool armed = m_timer && SetWaitableTimer(m_timer, &due, 0, nullptr, nullptr, FALSE);
    // The timer is the precise wake-up; the time-out (whole milliseconds) only bounds the wait.
    const auto bound = std::chrono::ceil<std::chrono::milliseconds>(atMost).count();
    const DWORD count = armed ? 1 : 0;
    return MsgWaitForMultipleObjectsEx(count, armed ? &m_timer : nullptr, DWORD(bound), QS_ALLINPUT, MWMO_INPUTAVAILABLE)
        == WAIT_OBJECT_0 + count;
}

bool Win32Backend::serveMessages()
{
    pumpMessages();
    return !m_events.empty();
}

void Win32Backend::pausePainting(Win32FramePacer::PauseReason reason, bool paused)
{
    if (!m_pacer.setPaused(reason, paused))
        return;
    // Painting resumes: every window shows its store again, with what was drawn meanwhile.
    for (const auto& [handle, state] : m_windows)
        if (state.shown)
            InvalidateRect(state.hwnd, nullptr, FALSE);
}

} // namespace ondessa::platform::win32
