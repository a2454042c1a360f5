#pragma once
// The settings dialog: a small borderless window with the saver's title, a date line and a
// banner over a tiled background, and two buttons: "OK" ends the program, the web-site button
// offers the maker's page.

#include "platform/forms/CommandButton.h"
#include "platform/forms/ControlArray.h"
#include "platform/forms/Form.h"
#include "platform/forms/Label.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/VbTypes.h"

#include <cstdint>

namespace ondessa {

class frmConfig final : public forms::Form {
public:
    frmConfig();

    void Form_Paint() override;

    // Covers `theForm` with copies of `theBitmap`'s picture laid edge to edge at its own size,
    // column by column, each column top to bottom. The grid has one or two tiles more than the
    // form needs each way; the window clips them. Works on any form and picture box types
    // offering the members it uses.
    template<typename FormType, typename PictureBoxType>
    void TileBitmap(FormType& theForm, PictureBoxType& theBitmap);

private:
    friend struct ConfigTestAccess;

    void Command1_Click();
    void Command2_Click();

    forms::CommandButton Command2;
    forms::CommandButton Command1;
    forms::PictureBox Picture1;
    forms::Label Label1;
    forms::ControlArray<forms::Label> lblLabels;
};

template<typename FormType, typename PictureBoxType>
void frmConfig::TileBitmap(FormType& theForm, PictureBoxType& theBitmap)
{
    using forms::CLng;
    theBitmap.setAutoSize(true);

    // A tile that rounds to nothing would divide by zero; there is nothing to lay then.
    auto lastIndex = [](float surface, float tile) -> std::int16_t {
        const std::int32_t whole = CLng(tile);
        if (whole == 0)
            return -1;
        return forms::toInteger<std::int16_t>(double(CLng(surface) / whole) + 1.0);
    };

    const std::int16_t lastColumn = lastIndex(theForm.Width(), theBitmap.Width());
    for (std::int16_t column = 0; column <= lastColumn; column = forms::checkedAdd<std::int16_t>(column, 1)) {
        const std::int16_t lastRow = lastIndex(theForm.Height(), theBitmap.Height());
        for (std::int16_t row = 0; row <= lastRow; row = forms::checkedAdd<std::int16_t>(row, 1)) {
            const auto& picture = theBitmap.Picture();
            const float x = float(column) * theBitmap.Width();
            const float y = float(row) * theBitmap.Height();
            theForm.PaintPicture(picture, x, y, theBitmap.Width(), theBitmap.Height());
        }
    }
}

} // namespace ondessa
