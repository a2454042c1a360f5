#pragma once
// The Image control: holds a picture from the window definition. When visible it shows the
// picture at its own size, or stretched to the control when Stretch is on. The picture is
// decoded when first asked for, so a window's hidden pictures cost nothing until they show;
// a block that does not decode raises "Invalid picture" then.

#include "platform/forms/Control.h"
#include "platform/graphics/Picture.h"

#include <cstdint>
#include <span>

namespace ondessa::forms {

struct ImageDefinition {
    Placement placement;
    std::span<const std::uint8_t> picture; // a picture block
    bool visible = true;
    bool stretch = false;
};

class Image final : public Control {
public:
    Image(Form& parent, std::string name, const ImageDefinition& definition, int index = -1);

    const graphics::Picture& Picture() const;
    bool Stretch() const { return m_stretch; }

    void load(const TwipScale& scale) override;
    void draw(graphics::Surface& target, const TwipScale& scale) override;

private:
    std::span<const std::uint8_t> m_block;
    TwipScale m_scale; // the screen's when the window loaded
    bool m_loaded = false;
    mutable bool m_decoded = false;
    mutable graphics::Picture m_picture;
    bool m_stretch;
};

} // namespace ondessa::forms
