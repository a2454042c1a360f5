// The desktop's pixels, read through the desktop window's device context.

#include "platform/backends/win32/Win32Backend.h"

#include "platform/backends/win32/Win32DibSection.h"

namespace ondessa::platform::win32 {

bool Win32Backend::captureScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at)
{
    // Every monitor: the covers read theirs as the saver reads the primary.
    const graphics::Rect screen { GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
        GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN) };
    const graphics::Rect source = graphics::clipCopy(area, screen, at, target.rect());
    if (source.isEmpty())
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
    for (int y = 0; y < source.height; ++y) {
        const graphics::Pixel* from = copy.pixels() + std::size_t(y) * std::size_t(source.width);
        graphics::Pixel* to = target.row(at.y + y) + at.x;
        for (int x = 0; x < source.width; ++x)
            to[x] = from[x] | graphics::kOpaque;
    }
    return true;
}

} // namespace ondessa::platform::win32
