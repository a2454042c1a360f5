/*
 * Serves a picture's pixels at full size or resampled, from one data block that copies of the
 * picture share. pixels runs reload when the full-size surface is missing, and sharedScaledTo
 * keeps the latest scaled surface, dropping the full-size one if reload can bring it back.
 */
#include "platform/graphics/Picture.h"

namespace ondessa::graphics {

namespace {
const std::shared_ptr<const Surface>& emptySurface()
{
    static const auto empty = std::make_shared<const Surface>();
    return empty;
}
} // namespace

Picture::Picture(Surface pixels, float twipsPerPixelX, float twipsPerPixelY, Reload reload)
{
    // Read before the surface is moved into the shared data.
    const Size size = pixels.size();
    m_data = std::make_shared<Data>(
        Data { size, twipsPerPixelX, twipsPerPixelY, std::move(reload), std::make_shared<const Surface>(std::move(pixels)), {} });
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

// The reference may dangle after a later sharedScaledTo drops the full-size surface, so fetch it
// again after scaling.
const Surface& Picture::pixels() const
{
    if (!m_data)
        return *emptySurface();
    if ((!m_data->pixels || m_data->pixels->isEmpty()) && m_data->reload)
        m_data->pixels = std::make_shared<const Surface>(m_data->reload());
    return m_data->pixels ? *m_data->pixels : *emptySurface();
}

std::shared_ptr<const Surface> Picture::sharedScaledTo(Size size) const
{
    if (!m_data)
        return emptySurface();
    if (size == m_data->size) {
        // Called for its side effect: it reloads the full-size surface if that was dropped, and no
        // resampled copy is needed.
        pixels();
        return m_data->pixels ? m_data->pixels : emptySurface();
    }
    if (!m_data->scaled || m_data->scaled->size() != size) {
        m_data->scaled = std::make_shared<const Surface>(scaled(pixels(), size));
        // Painting needs only the scaled copy; the full size comes back if asked for.
        if (m_data->reload)
            m_data->pixels = nullptr;
    }
    return m_data->scaled;
}

} // namespace ondessa::graphics
