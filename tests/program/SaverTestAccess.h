/*
 * Copies the saver's private fields into a plain State, which does not follow later changes, and
 * runs its timer handler without a clock.
 */
#pragma once
// Lets tests read and drive the saver window's private state.

#include "saver/frmSaver.h"

namespace ondessa {

struct SaverTestAccess {
    struct State {
        std::int32_t picX, picY, stepX, stepY;
        std::int16_t picIndex;
        std::int32_t lastX, lastY;
        forms::VbBoolean stopRequested;
    };
    static State state(const frmSaver& saver)
    {
        // Values match State's fields by position, so both lists must keep the same order.
        return { saver.PicX, saver.PicY, saver.StepX, saver.StepY, saver.PicIndex, saver.LastX, saver.LastY, saver.StopRequested };
    }
    static void tick(frmSaver& saver) { saver.Timer1_Timer(); }
    static void setPicIndex(frmSaver& saver, std::int16_t index) { saver.PicIndex = index; }
    static const graphics::Picture& picture(frmSaver& saver, int index) { return saver.imgPicture(index).Picture(); }
};

} // namespace ondessa
