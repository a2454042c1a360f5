#pragma once
// The saver window: a borderless window that covers the screen with a tinted snapshot of the
// desktop and bounces the nine pictures over it, leaving a trail, until the mouse or keyboard
// stops it.

#include "platform/forms/ControlArray.h"
#include "platform/forms/Form.h"
#include "platform/forms/Image.h"
#include "platform/forms/Timer.h"

#include <cstdint>
#include <optional>

namespace ondessa {

class frmSaver final : public forms::Form {
public:
    frmSaver();

    // Runs the whole saver and ends the program; it never returns.
    void Form_Load() override;
    void Form_MouseDown(std::int16_t Button, std::int16_t Shift, float x, float y) override;
    void Form_MouseMove(std::int16_t Button, std::int16_t Shift, float x, float y) override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;

private:
    friend struct SaverTestAccess;

    void Timer1_Timer();
    // Covers `theForm` with a snapshot of the desktop ANDed with `colour` (pale blue glass when
    // left out). Works on any window type offering the members it uses.
    template<typename Window>
    void MakeTranslucent(Window& theForm, std::optional<forms::VbColor> colour = std::nullopt);
    void ResetBounce();
    void MoveBounce();
    // Ends the saver the way a mouse click does.
    void StopSaver();

    forms::Timer Timer1;
    forms::ControlArray<forms::Image> imgPicture;

    // Animation state, twips. Positions are 32-bit so the picture bounces on any screen size.
    std::int16_t PicIndex = 0;
    std::int32_t PicY = 0;
    std::int32_t PicX = 0;
    std::int32_t StepY = 0;
    std::int32_t StepX = 0;
    std::int32_t PicWidth = 0;
    std::int32_t PicHeight = 0;

    // The pointer position of the last mouse-move event, twips; 0 means none remembered.
    std::int32_t LastX = 0;
    std::int32_t LastY = 0;
    forms::VbBoolean StopRequested = forms::False;
};

} // namespace ondessa
