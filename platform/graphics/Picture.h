#pragma once
// The runtime's picture object: decoded pixels plus their size in twips. Pictures are shared,
// read-only values, like the picture references of the program's windows; copying one is cheap.

#include "platform/graphics/Surface.h"

#include <functional>
#include <memory>

namespace ondessa::graphics {

class Picture {
public:
    // Makes the picture's pixels again, exactly as they were first given.
    using Reload = std::function<Surface()>;

    Picture() = default; // no picture
    // `twipsPerPixelX/Y` are the screen's at decoding time; a picture's density field never
    // changes its size. With `reload`, the full-size pixels are let go once the picture has
    // been scaled, and made again only when asked for.
    Picture(Surface pixels, float twipsPerPixelX, float twipsPerPixelY, Reload reload = {});
    // A picture of `size` whose pixels are kept elsewhere until first asked for.
    Picture(Size size, float twipsPerPixelX, float twipsPerPixelY, Reload reload);

    bool isEmpty() const { return !m_data || m_data->size.width <= 0 || m_data->size.height <= 0; }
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
        Size size;
        float twipsPerPixelX = 15;
        float twipsPerPixelY = 15;
        Reload reload;
        mutable Surface pixels; // empty after scaling while `reload` can make it again
        mutable Surface scaled;
    };
    std::shared_ptr<Data> m_data;
};

} // namespace ondessa::graphics
