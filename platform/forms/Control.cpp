/*
 * Keeps a control listed with its form for as long as it lives, and asks the form for a redraw
 * when it is placed, shown or hidden. The form must outlive it, since the destructor calls back
 * into the form.
 */
#include "platform/forms/Control.h"

#include "platform/forms/Form.h"

namespace ondessa::forms {

Control::Control(Form& parent, std::string name, Placement placement, int index)
    : m_parent(parent)
    , m_name(std::move(name))
    , m_index(index)
    , m_placement(placement)
{
    m_parent.addControl(*this);
}

Control::~Control()
{
    m_parent.removeControl(*this);
}

void Control::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    m_parent.invalidateControls();
}

void Control::setPlacement(Placement placement)
{
    m_placement = placement;
    m_parent.invalidateControls();
}

graphics::Rect Control::pixelBounds() const
{
    const TwipScale& scale = m_parent.scale();
    // Width() and Height() are virtual, so a control that works out its own size gets matching
    // bounds.
    return { scale.toPixelsX(Left()), scale.toPixelsY(Top()), scale.toPixelsX(Width()), scale.toPixelsY(Height()) };
}

void Control::invalidate()
{
    m_parent.invalidateControls();
}

} // namespace ondessa::forms
