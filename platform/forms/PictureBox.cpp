/*
 * Decodes its block at load, reports a size that follows the picture while AutoSize is on, and
 * paints the back colour with the picture inset by the border.
 */
#include "platform/forms/PictureBox.h"

#include "platform/forms/Form.h"
#include "platform/forms/PictureLoader.h"

namespace ondessa::forms {

PictureBox::PictureBox(Form& parent, std::string name, const PictureBoxDefinition& definition, int index)
    : Control(parent, std::move(name), definition.placement, index)
    , m_block(definition.picture)
    , m_border(definition.border)
    , m_backColor(definition.backColor)
{
    setVisible(definition.visible);
    setTabIndex(definition.tabIndex);
}

void PictureBox::load(const TwipScale& scale)
{
    if (!m_block.empty())
        m_picture = loadPicture(m_block, scale, name() + ".Picture");
}

void PictureBox::setPicture(graphics::Picture picture)
{
    m_picture = std::move(picture);
    invalidate();
}

// The stored placement is left alone, so switching off brings the earlier size back.
void PictureBox::setAutoSize(bool on)
{
    m_autoSize = on;
    invalidate();
}

float PictureBox::Width() const
{
    if (!m_autoSize || m_picture.isEmpty())
        return Control::Width();
    // The border counts on both sides: at 15 twips a pixel, a 2-pixel border adds 60, so a picture
    // 1500 wide gives 1560.
    return m_picture.widthTwips() + parent().scale().toTwipsX(2 * borderPixels());
}

float PictureBox::Height() const
{
    if (!m_autoSize || m_picture.isEmpty())
        return Control::Height();
    return m_picture.heightTwips() + parent().scale().toTwipsY(2 * borderPixels());
}

void PictureBox::draw(graphics::Surface& target, const TwipScale&)
{
    const graphics::Rect bounds = pixelBounds();
    target.fillRect(bounds, graphics::pixelFromOleColor(m_backColor));
    const int border = borderPixels();
    // The source is cut to the space inside the border: a box 100 pixels wide with a 2-pixel
    // border takes 96, leaving the back colour visible around it.
    if (!m_picture.isEmpty())
        target.blendFrom(m_picture.pixels(), { 0, 0, bounds.width - 2 * border, bounds.height - 2 * border },
            { bounds.x + border, bounds.y + border });
}

} // namespace ondessa::forms
