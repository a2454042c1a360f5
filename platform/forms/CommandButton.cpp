/*
 * Turns mouse and key events into clicks and paints the button to match. The mouse and Space can
 * each hold the button down and keep a flag of their own, while both share the pressed look that
 * draw reads. Input only changes state and asks for a redraw; the painting comes later, when draw
 * is called. A click ends in the callback given at construction, which may be empty.
 */
#include "platform/forms/CommandButton.h"

#include "platform/forms/Form.h"
#include "platform/forms/Runtime.h"

namespace ondessa::forms {

using graphics::Pixel;
using graphics::Rect;

CommandButton::CommandButton(Form& parent, std::string name, const CommandButtonDefinition& definition, std::function<void()> onClick)
    : Control(parent, std::move(name), definition.placement)
    , m_definition(definition)
    , m_onClick(std::move(onClick))
{
    setTabIndex(definition.tabIndex);
}

void CommandButton::setPressed(bool pressed)
{
    // Repeated press events, as from a held Space, ask for no further redraw.
    if (pressed != m_pressed) {
        m_pressed = pressed;
        invalidate();
    }
}

void CommandButton::click()
{
    if (m_onClick)
        m_onClick();
}

bool CommandButton::mouseButton(const platform::MouseButtonEvent& event)
{
    if (event.button != platform::kLeftButton)
        return true;
    if (event.pressed) {
        m_mouseDown = true;
        parent().setFocus(this);
        setPressed(true);
        return true;
    }
    // The form sends the release to the control that took the press, so it may lie outside the
    // button; letting go there backs out of the click.
    const bool inside = pixelBounds().contains(event.position);
    const bool wasDown = m_mouseDown;
    m_mouseDown = false;
    // The state is put back before the callback runs, so a callback that runs the event loop finds
    // the button at rest.
    setPressed(false);
    if (wasDown && inside)
        click();
    return true;
}

bool CommandButton::key(const platform::KeyEvent& event)
{
    if (event.keyCode == platform::kKeySpace) {
        if (event.pressed) {
            m_spaceDown = true;
            setPressed(true);
        } else if (m_spaceDown) {
            // A release counts only after a press seen here: a Space already held when the focus
            // arrived does not click.
            m_spaceDown = false;
            setPressed(false);
            click();
        }
        return true;
    }
    // Enter clicks on the press; its release is used up without effect.
    if (event.keyCode == platform::kKeyReturn) {
        if (event.pressed)
            click();
        return true;
    }
    return false;
}

void CommandButton::draw(graphics::Surface& target, const TwipScale&)
{
    const Rect bounds = pixelBounds();
    const Pixel face = graphics::pixelFromOleColor(m_definition.backColor);
    const Pixel light = graphics::makePixel(255, 255, 255);
    const Pixel shadow = graphics::makePixel(128, 128, 128);
    const Pixel dark = graphics::makePixel(0, 0, 0);
    target.fillRect(bounds, face);

    // A raised edge: light above and left, shadow below and right; a pressed button sinks.
    auto edge = [&](Rect r, Pixel topLeft, Pixel bottomRight) {
        target.fillRect({ r.x, r.y, r.width, 1 }, topLeft);
        target.fillRect({ r.x, r.y, 1, r.height }, topLeft);
        // Drawn second, these two lines own the corners they share with the top and left ones.
        target.fillRect({ r.x, r.bottom() - 1, r.width, 1 }, bottomRight);
        target.fillRect({ r.right() - 1, r.y, 1, r.height }, bottomRight);
    };
    const Rect inner { bounds.x + 1, bounds.y + 1, bounds.width - 2, bounds.height - 2 };
    if (m_pressed) {
        edge(bounds, dark, light);
        edge(inner, shadow, face);
    } else {
        edge(bounds, light, dark);
        edge(inner, face, shadow);
    }

    Runtime& runtime = Runtime::current();
    platform::TextRenderer& text = runtime.services().textRenderer();
    const float dpi = runtime.dotsPerInch();
    const platform::TextExtent extent = text.measure(m_definition.font, m_definition.caption, dpi);
    // A 40-pixel caption in a 100-pixel button starts 30 pixels in, or 31 while pressed.
    const int shift = m_pressed ? 1 : 0;
    const graphics::Point origin { bounds.x + (bounds.width - extent.width) / 2 + shift,
        bounds.y + (bounds.height - extent.height()) / 2 + shift };
    const Rect clip { bounds.x + 2, bounds.y + 2, bounds.width - 4, bounds.height - 4 };
    text.draw(target, clip, origin, m_definition.font, m_definition.caption, graphics::pixelFromOleColor(0x80000012), dpi);

    if (parent().focusedControl() == this) {
        // A dotted focus mark around the caption, inside the edge.
        const Rect mark { bounds.x + 4, bounds.y + 4, bounds.width - 8, bounds.height - 8 };
        for (int x = mark.x; x < mark.right(); x += 2) {
            target.fillRect({ x, mark.y, 1, 1 }, dark);
            target.fillRect({ x, mark.bottom() - 1, 1, 1 }, dark);
        }
        for (int y = mark.y; y < mark.bottom(); y += 2) {
            target.fillRect({ mark.x, y, 1, 1 }, dark);
            target.fillRect({ mark.right() - 1, y, 1, 1 }, dark);
        }
    }
}

} // namespace ondessa::forms
