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
    const Surface& scaledTo(Size size) const { return *sharedScaledTo(size); }
    // The same, shared: the surface never changes, so a holder (a backing store showing it from
    // the display server) may keep it as long as it likes and know it by the pointer it holds.
    std::shared_ptr<const Surface> sharedScaledTo(Size size) const;

    bool sharesDataWith(const Picture& other) const { return m_data == other.m_data; }

private:
    struct Data {
        Size size;
        float twipsPerPixelX = 15;
        float twipsPerPixelY = 15;
        Reload reload;
        // Both are replaced, never changed, while someone may hold them.
        mutable std::shared_ptr<const Surface> pixels; // null after scaling while `reload` can make it again
        mutable std::shared_ptr<const Surface> scaled;
    };
    std::shared_ptr<Data> m_data;
};

} // namespace ondessa::graphics
