// The desktop's pixels, read through the desktop window's device context, without our own
// windows: the system leaves them out where it can (Windows 10 2004 and later); elsewhere the
// parts they cover are not read, and the target keeps what it had there (the runtime reads the
// screen before its windows cover it).

#include "platform/backends/win32/Win32Backend.h"

#include "platform/backends/win32/Win32DibSection.h"
#include "platform/backends/win32/Win32SystemFunction.h"

namespace ondessa::platform::win32 {

namespace {

constexpr DWORD kExcludeFromCapture = 0x11; // WDA_EXCLUDEFROMCAPTURE

} // namespace

bool Win32Backend::leaveOutOfCaptures(HWND hwnd)
{
    using SetAffinity = BOOL(WINAPI*)(HWND, DWORD);
    using GetAffinity = BOOL(WINAPI*)(HWND, DWORD*);
    static const auto setAffinity = systemFunction<SetAffinity>(L"user32.dll", "SetWindowDisplayAffinity");
    static const auto getAffinity = systemFunction<GetAffinity>(L"user32.dll", "GetWindowDisplayAffinity");
    // Read back: a system that does not know the value may say yes and do nothing.
    DWORD affinity = 0;
    return setAffinity && getAffinity && setAffinity(hwnd, kExcludeFromCapture) && getAffinity(hwnd, &affinity)
        && affinity == kExcludeFromCapture;
}

std::vector<graphics::Rect> Win32Backend::capturableParts(graphics::Rect area) const
{
    std::vector<graphics::Rect> parts { area };
    for (const auto& [handle, state] : m_windows) {
        RECT outer {};
        if (!state.shown || state.excludedFromCapture || !GetWindowRect(state.hwnd, &outer))
            continue;
        const graphics::Rect hole { outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top };
        std::vector<graphics::Rect> outside;
        for (const graphics::Rect& part : parts)
            graphics::forEachPartOutside(part, hole, [&](const graphics::Rect& rest) { outside.push_back(rest); });
        parts = std::move(outside);
    }
    return parts;
}

bool Win32Backend::captureScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at)
{
    // Every monitor: the covers read theirs as the saver reads the primary.
    const graphics::Rect screen { GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
        GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN) };
    const graphics::Rect source = graphics::clipCopy(area, screen, at, target.rect());
    if (source.isEmpty())
        return true;
    const std::vector<graphics::Rect> parts = capturableParts(source);
    if (parts.empty())
        return true;

    // Read into a DIB of our own first, so a failed read leaves the target untouched.
    const Win32DibSection copy({ source.width, source.height });
    if (!copy.isValid())
        return false;
    const HWND desktop = GetDesktopWindow();
    HDC screenDc = GetDC(desktop);
    if (!screenDc)
        return false;
    // CAPTUREBLT: layered windows are part of what the user sees.
    const bool copied = BitBlt(copy.dc(), 0, 0, source.width, source.height, screenDc, source.x, source.y, SRCCOPY | CAPTUREBLT) != 0;
    GdiFlush(); // the bits are read directly below
    ReleaseDC(desktop, screenDc);
    if (!copied)
        return false;
    // GDI leaves alpha 0 in what it writes; the screen is opaque.
    for (const graphics::Rect& part : parts) {
        const int left = part.x - source.x;
        for (int y = part.y - source.y; y < part.bottom() - source.y; ++y) {
            const graphics::Pixel* from = copy.pixels() + std::size_t(y) * std::size_t(source.width) + left;
            graphics::Pixel* to = target.row(at.y + y) + at.x + left;
            for (int x = 0; x < part.width; ++x)
                to[x] = from[x] | graphics::kOpaque;
        }
    }
    return true;
}

} // namespace ondessa::platform::win32
