/*
 * Declares a control whose Width and Height are overridden so that they can follow the picture
 * instead of the stored placement. load() decodes the definition's block, setPicture() can replace
 * the result later, and both end in the one picture that sizing and drawing use.
 */
#pragma once
// The PictureBox control: holds a picture and, with AutoSize on, takes the picture's size (plus
// its border, when it has one).

#include "platform/forms/Control.h"
#include "platform/forms/VbTypes.h"
#include "platform/graphics/Picture.h"

#include <cstdint>
#include <span>

namespace ondessa::forms {

enum class ControlBorder { None = 0, FixedSingle = 1 };

struct PictureBoxDefinition {
    Placement placement;
    std::span<const std::uint8_t> picture; // a picture block
    bool visible = true;
    ControlBorder border = ControlBorder::FixedSingle;
    VbColor backColor = 0x8000000F;
    VbColor foreColor = 0x80000012;
    int tabIndex = 0;
};

class PictureBox final : public Control {
public:
    PictureBox(Form& parent, std::string name, const PictureBoxDefinition& definition, int index = -1);

    const graphics::Picture& Picture() const { return m_picture; }
    void setPicture(graphics::Picture picture);
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    float Width() const override;
    float Height() const override;

    void load(const TwipScale& scale) override;
    void draw(graphics::Surface& target, const TwipScale& scale) override;

private:
    // Thickness of one side, so sizes that include the border add it twice.
    int borderPixels() const { return m_border == ControlBorder::FixedSingle ? 2 : 0; }

    // A view that owns no bytes: the block must outlive the control and the picture decoded from
    // it.
    std::span<const std::uint8_t> m_block;
    // Stays empty until load() or setPicture() supplies one, and an empty picture leaves AutoSize
    // without effect.
    graphics::Picture m_picture;
    ControlBorder m_border;
    VbColor m_backColor;
    bool m_autoSize = false;
};

} // namespace ondessa::forms
