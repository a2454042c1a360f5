// Window surfaces in DIB sections, and putting them on the screen with BitBlt.

#include "platform/backends/win32/Win32Backend.h"

namespace ondessa::platform::win32 {

namespace {

BITMAPINFO topDownInfo(int width, int height)
{
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down: rows in the order surfaces keep them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32; // 0xAARRGGBB in memory, exactly a surface's pixel
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

} // namespace

graphics::Surface Win32Backend::allocateSurface(graphics::Size size, graphics::Pixel fill)
{
    if (size.width <= 0 || size.height <= 0)
        return graphics::Surface(size.width, size.height, fill);
    auto dib = std::make_unique<DibSurface>();
    const BITMAPINFO info = topDownInfo(size.width, size.height);
    dib->bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &dib->bits, nullptr, 0);
    if (!dib->bitmap)
        return graphics::Surface(size.width, size.height, fill);
    dib->dc = CreateCompatibleDC(nullptr);
    if (!dib->dc) {
        DeleteObject(dib->bitmap);
        return graphics::Surface(size.width, size.height, fill);
    }
    dib->original = SelectObject(dib->dc, dib->bitmap);
    dib->size = size;

    DibSurface* raw = dib.release();
    m_surfaces->byAddress.emplace(raw->bits, raw);
    std::shared_ptr<void> keeper(raw, [registry = m_surfaces](void* pointer) {
        auto* surface = static_cast<DibSurface*>(pointer);
        registry->byAddress.erase(surface->bits);
        SelectObject(surface->dc, surface->original);
        DeleteDC(surface->dc);
        DeleteObject(surface->bitmap);
        delete surface;
    });
    return graphics::Surface::overMemory(size.width, size.height, static_cast<graphics::Pixel*>(raw->bits), std::move(keeper), fill);
}

const Win32Backend::DibSurface* Win32Backend::dibFor(const void* pixels, graphics::Size size) const
{
    const auto found = m_surfaces->byAddress.find(pixels);
    if (found == m_surfaces->byAddress.end() || found->second->size != size)
        return nullptr;
    return found->second;
}

void Win32Backend::present(WindowHandle window, const graphics::Surface& surface, std::span<const graphics::Rect> dirty)
{
    WindowState* state = findWindow(window);
    if (!state || surface.isEmpty())
        return;
    const graphics::Rect limit = surface.rect().intersected({ 0, 0, state->bounds.width, state->bounds.height });
    HDC target = GetDC(state->hwnd);
    if (!target)
        return;
    const DibSurface* dib = dibFor(surface.data(), surface.size());
    // A window repaints itself from the DIB it last showed; other surfaces it cannot keep.
    state->lastPresented = dib ? surface.data() : nullptr;
    for (const graphics::Rect& rect : dirty) {
        const graphics::Rect area = rect.intersected(limit);
        if (area.isEmpty())
            continue;
        if (dib) {
            BitBlt(target, area.x, area.y, area.width, area.height, dib->dc, area.x, area.y, SRCCOPY);
        } else {
            // Described as a DIB of just the area's rows, so no coordinate flips come into it.
            const BITMAPINFO info = topDownInfo(surface.width(), area.height);
            SetDIBitsToDevice(target, area.x, area.y, DWORD(area.width), DWORD(area.height), area.x, 0, 0,
                UINT(area.height), surface.row(area.y), &info, DIB_RGB_COLORS);
        }
    }
    ReleaseDC(state->hwnd, target);
}

void Win32Backend::repaint(WindowState& state, HDC target, const RECT& area)
{
    const DibSurface* dib = nullptr;
    if (state.lastPresented) {
        const auto found = m_surfaces->byAddress.find(state.lastPresented);
        dib = found == m_surfaces->byAddress.end() ? nullptr : found->second;
    }
    if (!dib) {
        state.lastPresented = nullptr; // freed since: the runtime presents the area again
        return;
    }
    BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, dib->dc, area.left, area.top, SRCCOPY);
}

} // namespace ondessa::platform::win32
