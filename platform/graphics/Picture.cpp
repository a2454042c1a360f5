#include "platform/graphics/Picture.h"

namespace ondessa::graphics {

namespace {
const Surface& emptySurface()
{
    static const Surface empty;
    return empty;
}
} // namespace

Picture::Picture(Surface pixels, float twipsPerPixelX, float twipsPerPixelY)
    : m_data(std::make_shared<Data>(Data { std::move(pixels), twipsPerPixelX, twipsPerPixelY, {} }))
{
}

Size Picture::pixelSize() const
{
    return m_data ? m_data->pixels.size() : Size {};
}

float Picture::widthTwips() const
{
    return m_data ? float(m_data->pixels.width()) * m_data->twipsPerPixelX : 0.0f;
}

float Picture::heightTwips() const
{
    return m_data ? float(m_data->pixels.height()) * m_data->twipsPerPixelY : 0.0f;
}

const Surface& Picture::pixels() const
{
    return m_data ? m_data->pixels : emptySurface();
}

const Surface& Picture::scaledTo(Size size) const
{
    if (!m_data)
        return emptySurface();
    if (size == m_data->pixels.size())
        return m_data->pixels;
    if (m_data->scaled.size() != size)
        m_data->scaled = scaled(m_data->pixels, size);
    return m_data->scaled;
}

} // namespace ondessa::graphics
