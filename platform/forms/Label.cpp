/*
 * Paints a caption over an optional band of back colour, asking the current runtime for its text
 * renderer and resolution at each draw.
 */
#include "platform/forms/Label.h"

#include "platform/forms/Runtime.h"

namespace ondessa::forms {

Label::Label(Form& parent, std::string name, const LabelDefinition& definition, int index)
    : Control(parent, std::move(name), definition.placement, index)
    , m_definition(definition)
{
    setTabIndex(definition.tabIndex);
}

// Only the text changes: the placement does not follow the caption's length.
void Label::setCaption(std::string caption)
{
    m_definition.caption = std::move(caption);
    invalidate();
}

void Label::draw(graphics::Surface& target, const TwipScale&)
{
    const graphics::Rect bounds = pixelBounds();
    // The band goes down before the text, which would otherwise be covered.
    if (m_definition.backStyle == BackStyle::Opaque)
        target.fillRect(bounds, graphics::pixelFromOleColor(m_definition.backColor));
    Runtime& runtime = Runtime::current();
    runtime.services().textRenderer().draw(target, bounds, { bounds.x, bounds.y }, m_definition.font, m_definition.caption,
        graphics::pixelFromOleColor(m_definition.foreColor), runtime.dotsPerInch());
}

} // namespace ondessa::forms
