// Backing stores, and putting them on the screen with BitBlt.

#include "platform/backends/win32/Win32Backend.h"

#include "platform/backends/win32/Win32BackingStore.h"

namespace ondessa::platform::win32 {

std::unique_ptr<WindowBackingStore> Win32Backend::createBackingStore(WindowHandle window, graphics::Size size, graphics::Pixel fill)
{
    auto store = std::make_unique<Win32BackingStore>(*this, window, size, fill);
    // The newest store is what the window shows from now on.
    if (WindowState* state = findWindow(window))
        state->paintSource = store->dibSection();
    return store;
}

void Win32Backend::flush(WindowHandle window, const graphics::Surface& surface, const Win32DibSection* dib,
    std::span<const graphics::Rect> dirty)
{
    WindowState* state = findWindow(window);
    // Nothing is painted while nobody can see it; the windows are repainted when painting resumes.
    if (!state || surface.isEmpty() || !m_pacer.painting())
        return;
    const graphics::Rect limit = surface.rect().intersected({ 0, 0, state->bounds.width, state->bounds.height });
    const HDC target = state->dc;
    if (!target)
        return;
    for (const graphics::Rect& rect : dirty) {
        const graphics::Rect area = rect.intersected(limit);
        if (area.isEmpty())
            continue;
        if (dib) {
            BitBlt(target, area.x, area.y, area.width, area.height, dib->dc(), area.x, area.y, SRCCOPY);
        } else {
            // Described as a DIB of just the area's rows, so no coordinate flips come into it.
            const BITMAPINFO info = Win32DibSection::describe(surface.width(), area.height);
            SetDIBitsToDevice(target, area.x, area.y, DWORD(area.width), DWORD(area.height), area.x, 0, 0,
                UINT(area.height), surface.row(area.y), &info, DIB_RGB_COLORS);
        }
    }
}

void Win32Backend::repaint(WindowState& state, HDC target, const RECT& area)
{
    // Gone, or in plain memory: the runtime hears of the exposure and presents the area again.
    const std::shared_ptr<Win32DibSection> dib = state.paintSource.lock();
    if (!dib)
        return;
    BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, dib->dc(), area.left, area.top, SRCCOPY);
}

// Every store this backend hands out is one of ours.
bool Win32Backend::livesInDibSection(const WindowBackingStore& store) const
{
    const auto& dib = static_cast<const Win32BackingStore&>(store).dibSection();
    return dib && static_cast<const void*>(store.pixels().data()) == dib->pixels();
}

} // namespace ondessa::platform::win32
