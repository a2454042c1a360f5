#pragma once
// The Label control: one line of left-aligned text clipped to the label's stored size, over a
// band of its back colour or, when transparent, over whatever the form shows beneath.

#include "platform/backend/TextRenderer.h"
#include "platform/forms/Control.h"
#include "platform/forms/VbTypes.h"

namespace ondessa::forms {

enum class BackStyle { Transparent = 0, Opaque = 1 };

struct LabelDefinition {
    Placement placement;
    std::string caption;
    VbColor backColor = 0x8000000F;
    VbColor foreColor = 0x80000012;
    BackStyle backStyle = BackStyle::Opaque;
    platform::FontDescription font;
    int tabIndex = 0;
};

class Label final : public Control {
public:
    Label(Form& parent, std::string name, const LabelDefinition& definition, int index = -1);

    const std::string& Caption() const { return m_definition.caption; }
    void setCaption(std::string caption);
    VbColor BackColor() const { return m_definition.backColor; }
    VbColor ForeColor() const { return m_definition.foreColor; }
    BackStyle backStyle() const { return m_definition.backStyle; }
    const platform::FontDescription& Font() const { return m_definition.font; }

    void draw(graphics::Surface& target, const TwipScale& scale) override;

private:
    LabelDefinition m_definition;
};

} // namespace ondessa::forms
