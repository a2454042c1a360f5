#pragma once
// A 32-bit pixel buffer (see Color.h for the layout). Every window's persistent image, every
// decoded picture and every captured screen is one. Backends only ever present surfaces; all
// program content is drawn here, so every target shows identical pixels.

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/PixelAllocator.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace ondessa::graphics {

class Surface {
public:
    Surface() = default;
    Surface(int width, int height, Pixel fill = kOpaque);
    // A surface over memory someone else provides (a backend's memory shared with the display
    // server): `pixels` holds width * height pixels and stays valid while `keeper` lives.
    // Copies of it are ordinary surfaces; moving it keeps the memory.
    static Surface overMemory(int width, int height, Pixel* pixels, std::shared_ptr<void> keeper, Pixel fill = kOpaque);

    Surface(const Surface& other);
    Surface& operator=(const Surface& other);
    Surface(Surface&& other) noexcept;
    Surface& operator=(Surface&& other) noexcept;
    ~Surface() = default;

    int width() const { return m_width; }
    int height() const { return m_height; }
    Size size() const { return { m_width, m_height }; }
    Rect rect() const { return { 0, 0, m_width, m_height }; }
    bool isEmpty() const { return m_width <= 0 || m_height <= 0; }

    Pixel* row(int y) { return m_data + std::size_t(y) * std::size_t(m_width); }
    const Pixel* row(int y) const { return m_data + std::size_t(y) * std::size_t(m_width); }
    Pixel* data() { return m_data; }
    const Pixel* data() const { return m_data; }
    std::size_t strideBytes() const { return std::size_t(m_width) * sizeof(Pixel); }

    Pixel pixel(int x, int y) const { return row(y)[x]; }
    void setPixel(int x, int y, Pixel p) { row(y)[x] = p; }

    // Reallocates in ordinary memory; the content becomes `fill`.
    void resize(int width, int height, Pixel fill = kOpaque);

    void fill(Pixel p) { fillRect(rect(), p); }
    // Each of these clips to the surface and returns the rectangle it touched.
    Rect fillRect(Rect r, Pixel p);
    // Every pixel becomes pixel AND colour (the mask-pen mix of line drawing).
    Rect maskRect(Rect r, Pixel colour);
    // Opaque copy of `source` (its rectangle `from`) with its top-left corner at `to`.
    Rect copyFrom(const Surface& source, Rect from, Point to);
    // Like copyFrom, but blends by the source's alpha (icons, anti-aliased text).
    Rect blendFrom(const Surface& source, Rect from, Point to);
    // Blends `colour` through an 8-bit coverage mask (one byte per pixel, `maskWidth` wide).
    Rect blendCoverage(const unsigned char* mask, int maskWidth, int maskHeight, int maskPitch, Point to, Pixel colour);

    bool operator==(const Surface& other) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<Pixel, PixelAllocator<Pixel>> m_owned; // the pixels, unless they live in provided memory
    std::shared_ptr<void> m_provided; // keeps provided memory alive
    Pixel* m_data = nullptr;
};

// A resampled copy of `source` at `size`: a tent filter whose support widens with the
// reduction, so shrunken photographs stay smooth instead of aliasing.
Surface scaled(const Surface& source, Size size);

} // namespace ondessa::graphics
