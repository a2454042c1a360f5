// The desktop's pixels, read through the desktop window's device context.

#include "platform/backends/win32/Win32Backend.h"

namespace ondessa::platform::win32 {

bool Win32Backend::captureScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at)
{
    const graphics::Rect screen { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
    const graphics::Rect source = graphics::clipCopy(area, screen, at, target.rect());
    if (source.isEmpty())
        return true;

    // Read into a DIB of our own first, so a failed read leaves the target untouched.
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = source.width;
    info.bmiHeader.biHeight = -source.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return false;
    HDC memory = CreateCompatibleDC(nullptr);
    const HWND desktop = GetDesktopWindow();
    HDC screenDc = GetDC(desktop);
    bool copied = false;
    if (memory && screenDc) {
        const HGDIOBJ original = SelectObject(memory, bitmap);
        // CAPTUREBLT: layered windows are part of what the user sees.
        copied = BitBlt(memory, 0, 0, source.width, source.height, screenDc, source.x, source.y, SRCCOPY | CAPTUREBLT) != 0;
        GdiFlush();
        SelectObject(memory, original);
    }
    if (screenDc)
        ReleaseDC(desktop, screenDc);
    if (memory)
        DeleteDC(memory);
    if (copied) {
        // GDI leaves alpha 0 in what it writes; the screen is opaque.
        const auto* pixels = static_cast<const graphics::Pixel*>(bits);
        for (int y = 0; y < source.height; ++y) {
            const graphics::Pixel* from = pixels + std::size_t(y) * std::size_t(source.width);
            graphics::Pixel* to = target.row(at.y + y) + at.x;
            for (int x = 0; x < source.width; ++x)
                to[x] = from[x] | graphics::kOpaque;
        }
    }
    DeleteObject(bitmap);
    return copied;
}

} // namespace ondessa::platform::win32
