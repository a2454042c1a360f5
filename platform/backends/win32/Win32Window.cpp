#include "platform/backends/win32/Win32Backend.h"

#include "platform/backend/DisplayFailure.h"
#include "platform/backends/win32/Win32OwnerWindow.h"
#include "platform/text/WideString.h"

#include <algorithm>
#include <vector>

namespace ondessa::platform::win32 {

namespace {

struct WindowStyle {
    DWORD style = WS_POPUP;
    DWORD extended = 0;
};

WindowStyle styleFor(const WindowDescription& description, bool owned)
{
    WindowStyle style;
    switch (description.kind) {
    case WindowKind::FullScreen:
        // Not a tool window, as the system's own savers are not: under Wine a window manager
        // (openbox) gives a tool window no keyboard focus, and the saver covers the taskbar anyway.
        style.extended = WS_EX_TOPMOST;
        break;
    case WindowKind::Dialog:
        // Owned by Screen Saver Settings, it has a taskbar button and an Alt+Tab entry as the
        // system's own savers' dialogs do; an owned window has neither unless asked for.
        style.extended = description.showInTaskbar || owned ? WS_EX_APPWINDOW : WS_EX_TOOLWINDOW;
        break;
    case WindowKind::MessageDialog:
        style.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        style.extended = WS_EX_DLGMODALFRAME | (description.showInTaskbar ? WS_EX_APPWINDOW : 0);
        break;
    case WindowKind::Cover:
        // Never activated: the keyboard stays with the saver.
        style.extended = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
        break;
    }
    return style;
}

// The window's outer rectangle for a client area in screen pixels.
RECT outerRect(HWND hwnd, graphics::Rect client)
{
    RECT rect { client.x, client.y, client.right(), client.bottom() };
    const auto style = DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const auto extended = DWORD(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    AdjustWindowRectEx(&rect, style, FALSE, extended);
    return rect;
}

graphics::Rect clampedBounds(graphics::Rect bounds)
{
    bounds.width = std::clamp(bounds.width, 1, 32767);
    bounds.height = std::clamp(bounds.height, 1, 32767);
    return bounds;
}

} // namespace

Win32Backend::WindowState* Win32Backend::findWindow(WindowHandle window)
{
    const auto found = m_windows.find(window);
    return found == m_windows.end() ? nullptr : &found->second;
}

const Win32Backend::WindowState* Win32Backend::findWindow(WindowHandle window) const
{
    const auto found = m_windows.find(window);
    return found == m_windows.end() ? nullptr : &found->second;
}

WindowHandle Win32Backend::handleOf(HWND hwnd) const
{
    for (const auto& [handle, state] : m_windows)
        if (state.hwnd == hwnd)
            return handle;
    return kNoWindow;
}

HWND Win32Backend::hwndOf(WindowHandle window) const
{
    const WindowState* state = findWindow(window);
    return state ? state->hwnd : nullptr;
}

Win32WindowSystem::NativeWindow Win32Backend::nativeWindow(WindowHandle window) const
{
    return reinterpret_cast<NativeWindow>(hwndOf(window));
}

WindowHandle Win32Backend::createWindow(const WindowDescription& description)
{
    WindowState state;
    state.kind = description.kind;
    state.bounds = description.bounds;
    if (state.kind == WindowKind::FullScreen && state.bounds.isEmpty())
        state.bounds = { 0, 0, display().metrics.pixels.width, display().metrics.pixels.height };
    state.bounds = clampedBounds(state.bounds);

    // Looked at again now: the owner may have gone since the program started.
    const HWND owner = state.kind == WindowKind::Dialog && isAnotherProgramsWindow(m_dialogOwner) ? m_dialogOwner : nullptr;
    const WindowStyle style = styleFor(description, owner != nullptr);
    const std::wstring title = text::wideFromUtf8(description.title);
    state.hwnd = CreateWindowExW(style.extended, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(m_windowClass)),
        title.c_str(), style.style, state.bounds.x, state.bounds.y, state.bounds.width, state.bounds.height, owner,
        nullptr, m_instance, this);
    if (!state.hwnd)
        return kNoWindow;
    state.dc = GetDC(state.hwnd);
    if (isTopmost(state.kind))
        state.excludedFromCapture = leaveOutOfCaptures(state.hwnd);
    if (style.style != WS_POPUP) {
        const RECT outer = outerRect(state.hwnd, state.bounds);
        SetWindowPos(state.hwnd, nullptr, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
            SWP_NOZORDER | SWP_NOACTIVATE);
    }

    if (description.icon && !description.icon->isEmpty()) {
        state.icon = createIcon(*description.icon);
        if (state.icon) {
            SendMessageW(state.hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(state.icon));
            SendMessageW(state.hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(state.icon));
        }
    }

    const WindowHandle handle = m_nextHandle++;
    m_windows.emplace(handle, state);
    return handle;
}

HICON Win32Backend::createIcon(const graphics::Surface& icon) const
{
    // A 32-bit colour bitmap with straight alpha; the mask is then only a formality.
    BITMAPV5HEADER header {};
    header.bV5Size = sizeof header;
    header.bV5Width = icon.width();
    header.bV5Height = -icon.height();
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour)
        return nullptr;
    for (int y = 0; y < icon.height(); ++y)
        std::copy_n(icon.row(y), icon.width(), static_cast<graphics::Pixel*>(bits) + std::size_t(y) * std::size_t(icon.width()));
    const std::vector<unsigned char> maskBits(std::size_t((icon.width() + 15) / 16 * 2) * std::size_t(icon.height()), 0);
    HBITMAP mask = CreateBitmap(icon.width(), icon.height(), 1, 1, maskBits.data());
    ICONINFO info {};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    HICON result = mask ? CreateIconIndirect(&info) : nullptr;
    DeleteObject(colour);
    if (mask)
        DeleteObject(mask);
    return result;
}

void Win32Backend::destroyWindow(WindowHandle window)
{
    WindowState* state = findWindow(window);
    if (!state)
        return;
    WindowState gone = *state;
    m_windows.erase(window); // first: messages sent while it goes find no window of ours
    gone.sessionWatch.reset();
    if (GetCapture() == gone.hwnd)
        ReleaseCapture();
    DestroyWindow(gone.hwnd);
    if (gone.icon)
        DestroyIcon(gone.icon);
    watchStacking();
}

void Win32Backend::setWindowBounds(WindowHandle window, graphics::Rect bounds)
{
    WindowState* state = findWindow(window);
    if (!state)
        return;
    state->bounds = clampedBounds(bounds);
    const RECT outer = outerRect(state->hwnd, state->bounds);
    SetWindowPos(state->hwnd, nullptr, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
        SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Backend::showWindow(WindowHandle window)
{
    WindowState* state = findWindow(window);
    if (!state || state->shown)
        return;
    state->shown = true;
    // SetWindowPos rather than ShowWindow: the first ShowWindow of a process would take the
    // show command its starter asked for (minimised, say) instead of ours. Shown inactive, then
    // activated: under Wine a popup shown active becomes the window manager's, which gives it no
    // keyboard focus where no manager runs; shown inactive it stays Wine's own, and Wine focuses
    // it as it is activated. (Wine hands a full-screen window to the manager either way, and the
    // manager focuses it as it maps it.)
    const HWND above = isTopmost(state->kind) ? HWND_TOPMOST : HWND_TOP;
    SetWindowPos(state->hwnd, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    if (isTopmost(state->kind))
        watchStacking();
    if (state->kind == WindowKind::Cover)
        return; // never activated: the keyboard stays with the saver
    if (state->kind != WindowKind::FullScreen) {
        activate(*state);
        return;
    }
    // Covering the screen while keys go to a program underneath would be worse than not
    // running: the user could not end it and would type into something unseen.
    if (!takeKeyboard(*state)) {
        hideWindow(window);
        throw DisplayFailure(m_programName + ": the full-screen window was refused the keyboard as it opened");
    }
    state->holdsKeyboard = true;
    state->sessionWatch = std::make_shared<Win32SessionWatch>(state->hwnd);
}

void Win32Backend::activate(const WindowState& state)
{
    SetForegroundWindow(state.hwnd);
    SetActiveWindow(state.hwnd);
    SetFocus(state.hwnd);
}

bool Win32Backend::takeKeyboard(const WindowState& state)
{
    // No way around a refusal: Windows' foreground lock keeps the front for the program the
    // user is working in, and the saver then does not start.
    activate(state);
    return GetForegroundWindow() == state.hwnd && GetFocus() == state.hwnd;
}

void Win32Backend::watchStacking()
{
    const bool topmostShown = std::any_of(m_windows.begin(), m_windows.end(),
        [](const auto& entry) { return entry.second.shown && isTopmost(entry.second.kind); });
    m_topmostKeeper.watch(topmostShown);
}

void Win32Backend::keepOnTop()
{
    const auto ours = [&](HWND hwnd) { return handleOf(hwnd) != kNoWindow; };
    bool raised = false;
    for (const auto& [handle, state] : m_windows) {
        if (!state.shown || !isTopmost(state.kind) || !Win32TopmostKeeper::coveredByOthers(state.hwnd, ours))
            continue;
        SetWindowPos(state.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        raised = true;
    }
    m_topmostKeeper.looked(now(), raised);
}

void Win32Backend::followDpiChange(WindowState& state, const RECT& suggested)
{
    // The suggested place, at the size it has: the dialog's content is laid out once, in pixels
    // of the DPI it opened at, and a window grown around it would show nothing in the rest.
    RECT outer {};
    if (!GetWindowRect(state.hwnd, &outer))
        return;
    const int dx = suggested.left - outer.left;
    const int dy = suggested.top - outer.top;
    SetWindowPos(state.hwnd, nullptr, suggested.left, suggested.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    state.bounds.x += dx;
    state.bounds.y += dy;
}

void Win32Backend::hideWindow(WindowHandle window)
{
    WindowState* state = findWindow(window);
    if (!state || !state->shown)
        return;
    state->shown = false;
    state->holdsKeyboard = false; // hiding gives the foreground away: that is no reason to end
    state->sessionWatch.reset();
    if (GetCapture() == state->hwnd)
        ReleaseCapture();
    ShowWindow(state->hwnd, SW_HIDE);
    watchStacking();
}

} // namespace ondessa::platform::win32
