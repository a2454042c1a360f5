#pragma once
// The CommandButton control in the graphical style: a raised face in its back colour with a
// centred caption and a focus mark. A press and release inside it, or Space or Enter while it
// has the focus, clicks it.

#include "platform/backend/TextRenderer.h"
#include "platform/forms/Control.h"
#include "platform/forms/VbTypes.h"

#include <functional>

namespace ondessa::forms {

enum class ButtonStyle { Standard = 0, Graphical = 1 };

struct CommandButtonDefinition {
    Placement placement;
    std::string caption;
    ButtonStyle style = ButtonStyle::Standard;
    VbColor backColor = 0x8000000F;
    platform::FontDescription font;
    int tabIndex = 0;
};

class CommandButton final : public Control {
public:
    CommandButton(Form& parent, std::string name, const CommandButtonDefinition& definition, std::function<void()> onClick);

    const std::string& Caption() const { return m_definition.caption; }
    VbColor BackColor() const { return m_definition.backColor; }
    const platform::FontDescription& Font() const { return m_definition.font; }
    bool isPressed() const { return m_pressed; }

    void draw(graphics::Surface& target, const TwipScale& scale) override;
    bool canTakeFocus() const override { return true; }
    bool mouseButton(const platform::MouseButtonEvent& event) override;
    bool key(const platform::KeyEvent& event) override;

private:
    void setPressed(bool pressed);
    void click();

    CommandButtonDefinition m_definition;
    std::function<void()> m_onClick;
    bool m_pressed = false;
    bool m_mouseDown = false;
    bool m_spaceDown = false;
};

} // namespace ondessa::forms
