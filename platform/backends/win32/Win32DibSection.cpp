/*
 * Pairs a bitmap whose bits the program can address with a memory device context that keeps it
 * selected for as long as the object lives.
 */
#include "platform/backends/win32/Win32DibSection.h"

namespace ondessa::platform::win32 {

BITMAPINFO Win32DibSection::describe(int width, int height)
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

Win32DibSection::Win32DibSection(graphics::Size size)
    : m_size(size)
{
    if (size.width <= 0 || size.height <= 0)
        return;
    const BITMAPINFO info = describe(size.width, size.height);
    m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
    if (!m_bitmap)
        return;
    // Without a device context isValid() stays false although the bitmap exists; the destructor
    // still frees it.
    m_dc = CreateCompatibleDC(nullptr);
    if (m_dc)
        m_original = SelectObject(m_dc, m_bitmap);
}

Win32DibSection::~Win32DibSection()
{
    if (m_dc) {
        // GDI does not delete a bitmap that is selected into a device context, so the original
        // goes back first.
        SelectObject(m_dc, m_original);
        DeleteDC(m_dc);
    }
    if (m_bitmap)
        DeleteObject(m_bitmap);
}

} // namespace ondessa::platform::win32
