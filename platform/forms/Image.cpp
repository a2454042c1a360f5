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
    if (m_block.empty())
        return;
    std::string property = name();
    if (index() >= 0)
        property.append("(").append(std::to_string(index())).append(")");
    m_picture = loadPicture(m_block, scale, property.append(".Picture"));
}

void Image::draw(graphics::Surface& target, const TwipScale&)
{
    if (m_picture.isEmpty())
        return;
    const graphics::Rect bounds = pixelBounds();
    const graphics::Surface& pixels = m_stretch ? m_picture.scaledTo({ bounds.width, bounds.height }) : m_picture.pixels();
    target.blendFrom(pixels, pixels.rect(), { bounds.x, bounds.y });
}

} // namespace ondessa::forms
