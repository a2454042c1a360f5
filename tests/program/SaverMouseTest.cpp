// When the mouse and keyboard end the saver: a click, a key, or a pointer jump of more than two
// pixels between consecutive move events.

#include "ProgramHarness.h"
#include "SaverTestAccess.h"

#include <gtest/gtest.h>

namespace ondessa {
namespace {

using forms::False;
using forms::True;

// Checks which input makes the saver ask to stop, and at what distance, at three screen
// resolutions. The parameterised tests call the form's handlers directly with positions in twips,
// then read the private state through SaverTestAccess, so no event loop runs there. The test with
// unequal axes instead runs the whole program and queues mouse events from callbacks at chosen
// passes. Order matters in a sequence of moves, because a position is judged against the one
// remembered before it.
struct Scale {
    float dotsPerInch;
    float twipsPerPixel;
};

class SaverMouseMove : public testing::TestWithParam<Scale> {
protected:
    SaverMouseMove()
        : program("/S", { .dotsPerInchX = GetParam().dotsPerInch, .dotsPerInchY = GetParam().dotsPerInch })
    {
    }
    forms::VbBoolean moveTo(float x, float y)
    {
        program.saver().Form_MouseMove(0, 0, x, y);
        return SaverTestAccess::state(program.saver()).stopRequested;
    }
    float pixels(float count) const { return count * GetParam().twipsPerPixel; }

    ProgramHarness program;
};

TEST_P(SaverMouseMove, TwoPixelStepsKeepRunningThreePixelsEndIt)
{
    // An inch has 1440 twips, so 96, 120 and 192 DPI give 15, 12 and 7.5 twips a pixel; a wrong
    // scale here would falsify the pixel counts below.
    EXPECT_EQ(forms::Screen.TwipsPerPixelX(), GetParam().twipsPerPixel);
    const float x = pixels(300);
    const float y = pixels(200);
    EXPECT_EQ(moveTo(x, y), False) << "the first event only remembers the position";
    EXPECT_EQ(moveTo(x + pixels(2), y), False);
    EXPECT_EQ(moveTo(x + pixels(2), y - pixels(2)), False);
    EXPECT_EQ(moveTo(x + pixels(4), y - pixels(2)), False) << "slow travel never ends the saver";
    // At 96 DPI x goes from 4560 back to 4515 twips: 45, over the limit of 30. Measured from the
    // first event x has moved only 15, so it is the previous position that must be compared.
    EXPECT_EQ(moveTo(x + pixels(1), y - pixels(2)), True) << "a jump of three pixels does";
    const auto after = SaverTestAccess::state(program.saver());
    // The jump also clears the remembered position; zero stands for none.
    EXPECT_EQ(after.lastX, 0);
    EXPECT_EQ(after.lastY, 0);
}

TEST_P(SaverMouseMove, AVerticalJumpAloneEndsIt)
{
    moveTo(pixels(50), pixels(50));
    EXPECT_EQ(moveTo(pixels(50), pixels(53)), True);
}

TEST_P(SaverMouseMove, FirstEventNeverEndsItWherever)
{
    EXPECT_EQ(moveTo(pixels(799), pixels(599)), False);
}

TEST_P(SaverMouseMove, APositionOnTheLeftOrTopEdgeIsForgotten)
{
    // x = 0 or y = 0 remembers a zero coordinate, so the next event, however far away, only
    // takes a fresh position; the one after is judged normally again.
    EXPECT_EQ(moveTo(0, pixels(100)), False);
    EXPECT_EQ(moveTo(pixels(400), pixels(300)), False);
    EXPECT_EQ(moveTo(pixels(400), pixels(1)), True);

    // The first program has already been asked to stop, so the top edge needs a fresh one.
    ProgramHarness topEdge("/S", { .dotsPerInchX = GetParam().dotsPerInch, .dotsPerInchY = GetParam().dotsPerInch });
    topEdge.saver().Form_MouseMove(0, 0, pixels(250), 0);
    topEdge.saver().Form_MouseMove(0, 0, pixels(10), pixels(10));
    EXPECT_EQ(SaverTestAccess::state(topEdge.saver()).stopRequested, False);
}

std::string scaleName(const testing::TestParamInfo<Scale>& scale)
{
    // Test names may hold only letters, digits and underscores; the cast turns 96.0 into 96, with
    // no decimal point.
    return "dpi" + std::to_string(int(scale.param.dotsPerInch));
}

INSTANTIATE_TEST_SUITE_P(TwipsPerPixel, SaverMouseMove,
    testing::Values(Scale { 96, 15 }, Scale { 120, 12 }, Scale { 192, 7.5f }), scaleName);

// A pixel taller than it is wide (96 DPI across, 120 down): every conversion keeps each axis's
// own scale, 15 twips a pixel across and 12 down.
TEST(SaverScale, EachAxisConvertsWithItsOwnResolution)
{
    const graphics::Pixel white = graphics::makePixel(255, 255, 255);
    ProgramHarness program("/S", { .dotsPerInchX = 96, .dotsPerInchY = 120, .desktop = graphics::Surface(800, 600, white) });
    program.backend.atPass(ProgramHarness::firstPassOfStep(2), [&](platform::HeadlessBackend& display) {
        EXPECT_EQ(forms::Screen.TwipsPerPixelX(), 15);
        EXPECT_EQ(forms::Screen.TwipsPerPixelY(), 12);
        EXPECT_EQ(forms::Screen.Width(), 800 * 15);
        EXPECT_EQ(forms::Screen.Height(), 600 * 12);
        const auto* shown = display.window(program.saver().hWnd());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->description.bounds, (graphics::Rect { 0, 0, 800, 600 }));
        EXPECT_EQ(shown->presented.pixel(799, 599), white & graphics::pixelFromOleColor(0x00FAD2AA))
            << "the glass reaches the bottom-right corner";
        // Both moves wait in the queue until this callback returns, so their effect is read one
        // pass later. The first sets the position; the second is two pixels away, 30 twips across
        // and 24 down.
        display.queueEvent(platform::MouseMoveEvent { program.saver().hWnd(), { 300, 200 } });
        display.queueEvent(platform::MouseMoveEvent { program.saver().hWnd(), { 302, 202 } });
    });
    program.backend.atPass(ProgramHarness::firstPassOfStep(2) + 1, [&](platform::HeadlessBackend&) {
        const auto state = SaverTestAccess::state(program.saver());
        EXPECT_EQ(state.stopRequested, False) << "two pixels each way is no jump";
        EXPECT_EQ(state.lastX, 302 * 15);
        EXPECT_EQ(state.lastY, 202 * 12);
    });
    // The moves must not end the run, so a click in step 3 does.
    program.clickDuring(3);
    EXPECT_EQ(program.run(), 0);
}

TEST(SaverMouseButtons, AnyButtonEndsIt)
{
    for (std::int16_t button : { platform::kLeftButton, platform::kRightButton, platform::kMiddleButton }) {
        ProgramHarness program;
        // Leaves a non-zero position behind, so the zeros below show that the click cleared it.
        program.saver().Form_MouseMove(0, 0, 3000, 3000);
        program.saver().Form_MouseDown(button, 0, 3000, 3000);
        const auto state = SaverTestAccess::state(program.saver());
        EXPECT_EQ(state.stopRequested, True) << "button " << button;
        EXPECT_EQ(state.lastX, 0);
        EXPECT_EQ(state.lastY, 0);
    }
}

TEST(SaverKeyboard, AnyKeyEndsIt)
{
    ProgramHarness program;
    std::int16_t key = 'A';
    program.saver().Form_KeyDown(key, 0);
    EXPECT_EQ(SaverTestAccess::state(program.saver()).stopRequested, True);
}

} // namespace
} // namespace ondessa
