#include "platform/graphics/Picture.h"

namespace ondessa::graphics {

namespace {
const Surface& emptySurface()
{
    static const Surface empty;
    return empty;
}
} // namespace

Picture::Picture(Surface pixels, float twipsPerPixelX, float twipsPerPixelY, Reload reload)
{
    const Size size = pixels.size();
    m_data = std::make_shared<Data>(Data { size, twipsPerPixelX, twipsPerPixelY, std::move(reload), std::move(pixels), {} });
}

Picture::Picture(Size size, float twipsPerPixelX, float twipsPerPixelY, Reload reload)
    : m_data(std::make_shared<Data>(Data { size, twipsPerPixelX, twipsPerPixelY, std::move(reload), {}, {} }))
{
}

Size Picture::pixelSize() const
{
    return m_data ? m_data->size : Size {};
}

float Picture::widthTwips() const
{
    return m_data ? float(m_data->size.width) * m_data->twipsPerPixelX : 0.0f;
}

float Picture::heightTwips() const
{
    return m_data ? float(m_data->size.height) * m_data->twipsPerPixelY : 0.0f;
}

const Surface& Picture::pixels() const
{
    if (!m_data)
        return emptySurface();
    if (m_data->pixels.isEmpty() && m_data->reload)
        m_data->pixels = m_data->reload();
    return m_data->pixels;
}

const Surface& Picture::scaledTo(Size size) const
{
    if (!m_data)
        return emptySurface();
    if (size == m_data->size)
        return pixels();
    if (m_data->scaled.size() != size) {
        m_data->scaled = scaled(pixels(), size);
        // Painting needs only the scaled copy; the full size comes back if asked for.
        if (m_data->reload)
            m_data->pixels = {};
    }
    return m_data->scaled;
}

} // namespace ondessa::graphics
