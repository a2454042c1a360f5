/*
 * Decodes a picture block at the first request after loading, keeps the result, and blends it into
 * the target at its own size or scaled to the control's bounds.
 */
#include "platform/forms/Image.h"

#include "platform/forms/PictureLoader.h"

#include <string>

namespace ondessa::forms {

Image::Image(Form& parent, std::string name, const ImageDefinition& definition, int index)
    : Control(parent, std::move(name), definition.placement, index)
    , m_block(definition.picture)
    , m_stretch(definition.stretch)
{
    setVisible(definition.visible);
}

void Image::load(const TwipScale& scale)
{
    m_scale = scale;
    m_loaded = true;
}

const graphics::Picture& Image::Picture() const
{
    // Before load() there is no scale, so the empty picture is returned and decoding stays
    // pending. A block that throws leaves m_decoded false, so the next call tries it again.
    if (m_loaded && !m_decoded && !m_block.empty()) {
        std::string property = name();
        // Names the array element in an error: Logo with index 2 gives Logo(2).Picture, with index
        // -1 Logo.Picture.
        if (index() >= 0)
            property.append("(").append(std::to_string(index())).append(")");
        m_picture = loadPicture(m_block, m_scale, property.append(".Picture"));
        m_decoded = true;
    }
    return m_picture;
}

void Image::draw(graphics::Surface& target, const TwipScale&)
{
    const graphics::Picture& picture = Picture();
    if (picture.isEmpty())
        return;
    const graphics::Rect bounds = pixelBounds();
    const graphics::Surface& pixels = m_stretch ? picture.scaledTo({ bounds.width, bounds.height }) : picture.pixels();
    target.blendFrom(pixels, pixels.rect(), { bounds.x, bounds.y });
}

} // namespace ondessa::forms
