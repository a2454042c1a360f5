#pragma once
// Pixels in a top-down 32-bit DIB section, selected into a memory device context of their own
// so that BitBlt reads from and writes into them: 0xAARRGGBB in memory, exactly a surface's pixel.

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

#include <windows.h>

namespace ondessa::platform::win32 {

class Win32DibSection {
public:
    // Check isValid(): GDI may have no memory for it.
    explicit Win32DibSection(graphics::Size size);
    ~Win32DibSection();
    Win32DibSection(const Win32DibSection&) = delete;
    Win32DibSection& operator=(const Win32DibSection&) = delete;

    bool isValid() const { return m_dc != nullptr; }
    HDC dc() const { return m_dc; }
    graphics::Pixel* pixels() const { return static_cast<graphics::Pixel*>(m_bits); }
    graphics::Size size() const { return m_size; }

    // `width` x `height` top-down pixels, described for CreateDIBSection and SetDIBitsToDevice.
    static BITMAPINFO describe(int width, int height);

private:
    HBITMAP m_bitmap = nullptr;
    HDC m_dc = nullptr;
    HGDIOBJ m_original = nullptr;
    void* m_bits = nullptr;
    graphics::Size m_size;
};

} // namespace ondessa::platform::win32
