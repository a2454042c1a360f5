#pragma once
// The runtime's picture object: decoded pixels plus their size in twips. Pictures are shared,
// read-only values, like the picture references of the program's windows; copying one is cheap.

#include "platform/graphics/Surface.h"

#include <memory>

namespace ondessa::graphics {

class Picture {
public:
    Picture() = default; // no picture
    // `twipsPerPixelX/Y` are the screen's at decoding time; a picture's density field never
    // changes its size.
    Picture(Surface pixels, float twipsPerPixelX, float twipsPerPixelY);

    bool isEmpty() const { return !m_data || m_data->pixels.isEmpty(); }
    explicit operator bool() const { return !isEmpty(); }

    Size pixelSize() const;
    float widthTwips() const;
    float heightTwips() const;
    const Surface& pixels() const;

    // The picture resampled to `size`. The last size asked for is kept, since a window
    // paints the same picture at the same size frame after frame.
    const Surface& scaledTo(Size size) const;

    bool sharesDataWith(const Picture& other) const { return m_data == other.m_data; }

private:
    struct Data {
        Surface pixels;
        float twipsPerPixelX = 15;
        float twipsPerPixelY = 15;
        mutable Surface scaled;
    };
    std::shared_ptr<Data> m_data;
};

} // namespace ondessa::graphics
