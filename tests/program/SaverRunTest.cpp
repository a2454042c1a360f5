// The saver from start to end on the headless display: the tinted backdrop, the bounce, the
// picture rotation, stopping, and the cursor.

#include "ProgramHarness.h"
#include "SaverTestAccess.h"

#include "assets/Assets.h"
#include "platform/codecs/ImageDecoder.h"
#include "platform/winapi/WinApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ondessa {
namespace {

using graphics::makePixel;

// The tests run the whole program, or poke a single form, on a headless display whose clock
// advances only as the program yields or a test moves it. A test builds a ProgramHarness,
// registers callbacks for chosen DoEvents passes, queues the input that ends the saver, and only
// then calls run(), which blocks until the saver stops. The callbacks sample the form's private
// state through SaverTestAccess into locals of the test, which are checked after the run. Expected
// numbers follow from 15 twips a pixel at 96 dpi and from steps of 45 twips across and 40 down.
struct Position {
    std::int32_t x, y;
    // Lets EXPECT_EQ compare single positions and whole paths.
    bool operator==(const Position&) const = default;
};

// Runs `steps` saver steps on a screen of `size` and returns the position each one painted at.
std::vector<Position> trajectory(graphics::Size size, std::uint64_t steps)
{
    ProgramHarness program("/S", { .screen = size });
    std::vector<Position> positions;
    program.backend.onEveryPass([&](platform::HeadlessBackend& display) {
        // Pass 1 belongs to the load sequence, so it is skipped. After that the first pass of each
        // step is sampled: passes 2, 503 and 1004 give steps 1, 2 and 3.
        if (display.passes() >= 2 && (display.passes() - 2) % ProgramHarness::kPassesPerStep == 0) {
            const auto state = SaverTestAccess::state(program.saver());
            positions.push_back({ state.picX, state.picY });
        }
    });
    // The saver runs until input stops it, so without this click run() would not return. The
    // click's step is still completed, which makes it the last position recorded.
    program.clickDuring(steps);
    EXPECT_EQ(program.run(), 0);
    // One sample for each step: a frame begun after the click, or a step with other than 501
    // yields, shows up here.
    EXPECT_EQ(positions.size(), steps);
    return positions;
}

TEST(SaverBounce, On800x600ThePictureTouchesTopAndBottomAndOvershootsRightByOneStep)
{
    // 400 steps cover a full trip across and back: 196 steps to the right edge and 196 home, with
    // a few more to see it set out again.
    const auto path = trajectory({ 800, 600 }, 400);
    EXPECT_EQ(path.front(), (Position { 45, 40 })) << "the first frame is one step in";

    std::vector<std::int32_t> ys, xs;
    for (const Position& p : path) {
        ys.push_back(p.y);
        xs.push_back(p.x);
    }
    // The bottom is met exactly, since 4400 is 110 steps of 40. The width is not a multiple of 45,
    // which is why only the right edge is overshot.
    EXPECT_EQ(*std::max_element(ys.begin(), ys.end()), 4400); // 9000 - 4600
    EXPECT_EQ(*std::min_element(ys.begin(), ys.end()), 0);
    const auto right = std::max_element(xs.begin(), xs.end());
    EXPECT_EQ(*right, 8820); // the first multiple of 45 not below 12000 - 3200
    // Index 195 is step 196, and 196 x 45 = 8820. The way back takes as many steps, so index 391
    // is 0.
    EXPECT_EQ(right - xs.begin(), 195);
    EXPECT_EQ(xs[391], 0) << "back exactly at the left edge";
    EXPECT_EQ(xs[392], 45);
    // Vertical turns: 4400 is followed by 4360, 0 by 40.
    for (std::size_t i = 1; i + 1 < ys.size(); ++i) {
        // The loop stops one short of the end so that ys[i + 1] exists. A picture resting at an
        // edge for a second frame would fail here.
        if (ys[i] == 4400) {
            EXPECT_EQ(ys[i + 1], 4360);
        }
        if (ys[i] == 0) {
            EXPECT_EQ(ys[i + 1], 40);
        }
    }
}

TEST(SaverBounce, OnALowScreenThePictureJigglesUpAndDown)
{
    // 300 pixels are 4500 twips: at most 4640, so every step reverses the vertical direction.
    const auto path = trajectory({ 800, 300 }, 6);
    // The picture is 4600 twips high, more than the screen's 4500, so y only alternates between 40
    // and 0 while x goes on by 45 a step.
    const std::vector<Position> expected { { 45, 40 }, { 90, 0 }, { 135, 40 }, { 180, 0 }, { 225, 40 }, { 270, 0 } };
    EXPECT_EQ(path, expected);
}

TEST(SaverBounce, On4KThePictureCrossesThe16BitLimitAndTurnsAtTheFarEdge)
{
    // 15 twips a pixel; the picture is 3200 x 4600 twips and moves 45 across and 40 down a step.
    const graphics::Size screen { 3840, 2160 };
    // Each limit allows one step of overshoot. Here 57600 - 3200 + 45 = 54445 across, and 32400 -
    // 4600 + 40 = 27840 down.
    const std::int32_t maxX = screen.width * 15 - 3200 + 45;
    const std::int32_t maxY = screen.height * 15 - 4600 + 40;
    // One sweep to the right edge and a few steps back: x passes 32767 after about 730 steps
    // and the right edge after about 1 210; the vertical sweep turns at the bottom on the way.
    const std::uint64_t steps = std::uint64_t(maxX / 45) + 10;
    // 54445 / 45 is 1209 in whole steps, so the run has 1219. Step 1209 reaches 54405, the first
    // multiple of 45 past 54400, and the last ten steps head back.
    const auto path = trajectory(screen, steps);
    std::int32_t highestX = 0, highestY = 0;
    for (const Position& p : path) {
        ASSERT_GE(p.x, 0);
        ASSERT_GE(p.y, 0);
        ASSERT_LE(p.x, maxX);
        ASSERT_LE(p.y, maxY);
        highestX = std::max(highestX, p.x);
        highestY = std::max(highestY, p.y);
    }
    // Without this the bounds above would also pass for a picture that never got far enough to
    // need more than 16 bits.
    EXPECT_GT(highestX, 32767) << "positions beyond 16 bits are reached and handled";
    EXPECT_LT(path.back().x, highestX) << "turned at the right edge";
    EXPECT_LT(path.back().y, highestY) << "turned at the bottom edge";
}

TEST(SaverScreenChange, AfterTheScreenShrinksTheWindowCoversItAndThePictureBouncesWithinIt)
{
    ProgramHarness program("/S", { .screen = { 800, 600 } });
    std::int32_t highestXAfter = 0;
    program.backend.atPass(ProgramHarness::firstPassOfStep(20), [](platform::HeadlessBackend& display) {
        display.changeScreen({ 640, 480 }, 96);
    });
    program.backend.onEveryPass([&](platform::HeadlessBackend& display) {
        // Sampling starts after step 21 has begun, so positions from before the change, or from
        // the step it fell into, do not count.
        if (display.passes() > ProgramHarness::firstPassOfStep(21))
            highestXAfter = std::max(highestXAfter, SaverTestAccess::state(program.saver()).picX);
    });
    program.clickDuring(400);
    EXPECT_EQ(program.run(), 0);
    const auto* window = program.backend.window(program.saver().hWnd());
    // Stops the test before the pointer is used if the backend no longer knows the window.
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->description.bounds, (graphics::Rect { 0, 0, 640, 480 }));
    // 9600 - 3200 = 6400, and 143 x 45 = 6435. The old screen would have let x run on to 8820.
    EXPECT_EQ(highestXAfter, 6435) << "the first multiple of 45 not below 9600 - 3200";
}

// A screen that shrinks under the picture (the saver moved to a smaller monitor) leaves it
// beyond the new bottom edge: it comes back and bounces within, rather than turning on the spot.
TEST(SaverScreenChange, APictureLeftBelowAShrunkScreenComesBackAndBouncesWithinIt)
{
    ProgramHarness program("/S", { .screen = { 800, 600 } });
    // By step 100 the picture lies 4000 twips down; 640 x 480 has room for it down to 7200 - 4600.
    program.backend.atPass(ProgramHarness::firstPassOfStep(100), [](platform::HeadlessBackend& display) {
        display.changeScreen({ 640, 480 }, 96);
    });
    // Lowest and highest are meant as seen on the screen, where y grows downward: the lowest place
    // is the largest y. Each starts at the opposite extreme, so the first sample replaces it.
    std::int32_t lowestLater = 0;
    std::int32_t highestLater = 7200;
    program.backend.onEveryPass([&](platform::HeadlessBackend& display) {
        // From 4000 back to 2600 is 35 steps of 40, so by step 150 the picture should be within
        // the new screen, and the return itself is not measured.
        if (display.passes() > ProgramHarness::firstPassOfStep(150)) {
            lowestLater = std::max(lowestLater, SaverTestAccess::state(program.saver()).picY);
            highestLater = std::min(highestLater, SaverTestAccess::state(program.saver()).picY);
        }
    });
    program.clickDuring(400);
    EXPECT_EQ(program.run(), 0);
    // 2600 is 7200 - 4600, and one step of overshoot is allowed.
    EXPECT_LE(lowestLater, 2600 + 40) << "the picture stayed below the bottom edge";
    EXPECT_EQ(highestLater, 0) << "the picture did not bounce up to the top";
}

TEST(SaverScreenChange, ANewResolutionChangesTheMouseThresholdFromTheNextEvent)
{
    ProgramHarness program("/S", { .screen = { 800, 600 } });
    // The moves are addressed by handle number, so the test relies on the saver's window having
    // handle 1.
    const platform::WindowHandle window = 1;
    std::int32_t rememberedX = 0;
    // The moves come in separate passes so that each is handled before the next is queued. The
    // first only sets the position later ones are compared with: 100 pixels x 7.5 = 750 twips.
    program.backend.atPass(ProgramHarness::firstPassOfStep(2), [&](platform::HeadlessBackend& display) {
        display.changeScreen({ 800, 600 }, 192); // 7.5 twips a pixel: the limit is 15 twips
        display.queueEvent(platform::MouseMoveEvent { window, { 100, 100 } });
    });
    program.backend.atPass(ProgramHarness::firstPassOfStep(2) + 1, [&](platform::HeadlessBackend& display) {
        rememberedX = SaverTestAccess::state(program.saver()).lastX;
        // Two pixels are 15 twips in the new scale, at the limit and not over it. Measured with
        // the old 15 twips a pixel they would be 30 and end the saver.
        display.queueEvent(platform::MouseMoveEvent { window, { 102, 102 } });
    });
    program.backend.atPass(ProgramHarness::firstPassOfStep(3), [&](platform::HeadlessBackend& display) {
        EXPECT_EQ(SaverTestAccess::state(program.saver()).stopRequested, 0) << "two pixels ended it";
        // Three pixels from the previous event are 22.5 twips, over the limit. No click is queued,
        // so this move has to end the run.
        display.queueEvent(platform::MouseMoveEvent { window, { 105, 102 } });
    });
    EXPECT_EQ(program.run(), 0);
    EXPECT_EQ(rememberedX, 750) << "positions are measured in the new twips";
    // The last pass of step 3, number 1504: the step in which the third move arrived is finished
    // and no other begins.
    EXPECT_EQ(program.backend.passes(), ProgramHarness::firstPassOfStep(4) - 1) << "three pixels did not end it";
}

TEST(SaverStop, AClickMidStepFinishesThatStepAndPaintsNoMoreFrames)
{
    ProgramHarness program;
    // This is pass 1004 + 250 = 1254, halfway through step 3.
    program.clickDuring(3, 250);
    EXPECT_EQ(program.run(), 0);
    EXPECT_EQ(program.backend.passes(), 1 + 3 * ProgramHarness::kPassesPerStep) << "step 3 yields all 501 times";
    // One present per frame; the first also carries the tinted backdrop.
    EXPECT_EQ(program.backend.presents().size(), 3u);
}

TEST(SaverStop, AKeyEndsTheSaver)
{
    ProgramHarness program;
    program.backend.atPass(ProgramHarness::firstPassOfStep(2), [&](platform::HeadlessBackend& display) {
        display.queueEvent(platform::KeyEvent { program.saver().hWnd(), platform::kKeySpace, true, 0 });
    });
    EXPECT_EQ(program.run(), 0);
    EXPECT_EQ(program.backend.passes(), 1 + 2 * ProgramHarness::kPassesPerStep);
}

TEST(SaverCursor, HiddenForTheRunAndRestoredAfter)
{
    ProgramHarness program;
    bool hiddenWhileCapturing = false;
    // Pass 1 is the yield of the load sequence, before the first frame.
    program.backend.atPass(1, [&](platform::HeadlessBackend& display) { hiddenWhileCapturing = !display.cursorVisible(); });
    program.clickDuring(1);
    program.run();
    EXPECT_TRUE(hiddenWhileCapturing);
    // Exactly one hide and one show: a repeated change or a missing restore alters the list.
    EXPECT_EQ(program.backend.cursorChanges(), (std::vector<bool> { false, true }));
    EXPECT_EQ(program.runtime.cursorDisplayCount(), 0) << "the display count is back where it was";
}

TEST(SaverRotation, TicksStepThroughTheNinePicturesAndWrap)
{
    ProgramHarness program;
    // The program is not run here; ticks are delivered by hand, so only the index arithmetic is
    // tested.
    frmSaver& saver = program.saver();
    std::vector<int> seen;
    for (int tick = 0; tick < 10; ++tick) {
        SaverTestAccess::tick(saver);
        seen.push_back(SaverTestAccess::state(saver).picIndex);
    }
    EXPECT_EQ(seen, (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 0, 1 }));
}

// The picture painted by the frame whose top-left corner is at `origin`, compared to picture `index`.
bool frameShowsPicture(ProgramHarness& program, graphics::Point origin, int index)
{
    // 213 x 307 pixels is the picture's 3200 x 4600 twips at 15 a pixel, rounded. `origin` is in
    // pixels too. A coarse grid of 48 points is compared, starting 20 pixels in from the top-left
    // corner.
    const graphics::Surface& expected = SaverTestAccess::picture(program.saver(), index).scaledTo({ 213, 307 });
    const graphics::Surface& shown = program.saver().windowContent();
    for (int y = 20; y < 300; y += 37)
        for (int x = 20; x < 200; x += 31)
            if (shown.pixel(origin.x + x, origin.y + y) != expected.pixel(x, y))
                return false;
    return true;
}

TEST(SaverRotation, ATickMidStepChangesTheNextFrameOnly)
{
    ProgramHarness program;
    bool firstFrameOld = false;
    bool indexChangedMidStep = false;
    // Thirty seconds pass in the middle of step 2.
    program.backend.atPass(ProgramHarness::firstPassOfStep(2) + 100, [&](platform::HeadlessBackend& display) {
        display.advanceClock(std::chrono::seconds(30));
    });
    program.backend.atPass(ProgramHarness::firstPassOfStep(2) + 200, [&](platform::HeadlessBackend&) {
        // 90 / 15 = 6 and 80 / 15 = 5.33, so the corner lies at pixel (6, 5).
        firstFrameOld = frameShowsPicture(program, { 6, 5 }, 0); // step 2 painted at (90, 80) twips
        indexChangedMidStep = SaverTestAccess::state(program.saver()).picIndex == 1;
    });
    program.clickDuring(3);
    program.run();
    EXPECT_TRUE(firstFrameOld) << "the frame of the current step keeps the old picture";
    EXPECT_TRUE(indexChangedMidStep);
    // Step 3 was the last, so the window still holds its frame after the run.
    EXPECT_TRUE(frameShowsPicture(program, { 9, 8 }, 1)) << "step 3, at (135, 120) twips, shows the next picture";
}

TEST(SaverRotation, APicturePaintedScaledStillGivesItsFullSizeWhenAsked)
{
    // Painting keeps only the 213 x 307 copy; the full size is decoded again, the same pixels.
    ProgramHarness program;
    program.clickDuring(2);
    program.run();
    const graphics::Picture& shown = SaverTestAccess::picture(program.saver(), 0);
    const auto decoded = codecs::decodePictureBlock(assets::saverPictureBlock(0), 15, 15);
    // Must hold before value() is used below.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(shown.scaledTo({ 213, 307 }), graphics::scaled(decoded.value().pixels(), { 213, 307 }));
    EXPECT_EQ(shown.pixels(), decoded.value().pixels());
}

TEST(SaverRotation, FirstTickComesThirtySecondsAfterTheWindowIsCreated)
{
    // At the virtual display's 60 frames a second, 30 s are 1800 steps.
    ProgramHarness program;
    // -1 is no picture index, so a callback that did not run cannot pass for picture 0.
    std::int16_t indexAtStep1799 = -1;
    std::int16_t indexAtStep1802 = -1;
    program.backend.atPass(ProgramHarness::firstPassOfStep(1799), [&](platform::HeadlessBackend&) {
        indexAtStep1799 = SaverTestAccess::state(program.saver()).picIndex;
    });
    program.backend.atPass(ProgramHarness::firstPassOfStep(1802), [&](platform::HeadlessBackend&) {
        indexAtStep1802 = SaverTestAccess::state(program.saver()).picIndex;
    });
    // The click shares its pass with the second sample, so both callbacks registered for that pass
    // have to run.
    program.clickDuring(1802);
    program.run();
    EXPECT_EQ(indexAtStep1799, 0);
    EXPECT_EQ(indexAtStep1802, 1);
}

TEST(SaverBackdrop, TheDesktopIsTintedLikePaleBlueGlass)
{
    graphics::Surface desktop(800, 600, makePixel(255, 255, 255));
    desktop.setPixel(700, 500, makePixel(255, 0, 0));
    desktop.setPixel(701, 500, makePixel(0, 0, 0));
    desktop.setPixel(799, 599, makePixel(255, 255, 255));
    ProgramHarness program("/S", { .screen = { 800, 600 }, .desktop = desktop });
    program.clickDuring(1);
    program.run();

    const frmSaver& saver = program.saver();
    const graphics::Surface& shown = saver.windowContent();
    EXPECT_EQ(shown.size(), (graphics::Size { 800, 600 })) << "the image covers the whole screen";
    // The tint is ANDed with the screen channel by channel, as MaskPen does: red 255 & 170 = 170,
    // and the zeros stay 0. The pixels checked lie clear of the picture, which ends near (216,
    // 309) in the first frame.
    EXPECT_EQ(shown.pixel(700, 500), makePixel(170, 0, 0));
    EXPECT_EQ(shown.pixel(701, 500), makePixel(0, 0, 0));
    EXPECT_EQ(shown.pixel(400, 300), makePixel(170, 210, 250)) << "white turns into the tint itself";
    EXPECT_EQ(shown.pixel(799, 599), makePixel(170, 210, 250)) << "the box reaches the last pixel";
    EXPECT_EQ(shown.pixel(0, 599), makePixel(170, 210, 250));

    // Colours here are ordered blue, green, red from the top: FA, D2, AA are 250, 210, 170.
    EXPECT_EQ(saver.ForeColor(), 0x00FAD2AAu);
    EXPECT_EQ(saver.drawMode(), forms::DrawMode::MaskPen);
    EXPECT_TRUE(saver.AutoRedraw());
    EXPECT_EQ(saver.Picture().pixels(), desktop) << "the background picture is the untinted snapshot";
    EXPECT_EQ(program.backend.captures(), 1);
}

TEST(SaverBackdrop, AnUntintedSnapshotKeptByTheWindowSystemIsReadBackWhenAsked)
{
    graphics::Surface desktop(800, 600, makePixel(255, 255, 255));
    desktop.setPixel(700, 500, makePixel(1, 2, 3));
    ProgramHarness program("/S", { .screen = { 800, 600 }, .desktop = desktop, .keepsCopies = true });
    program.clickDuring(1);
    program.run();
    EXPECT_EQ(program.backend.copiesKept(), 1);
    EXPECT_EQ(program.saver().Picture().pixelSize(), (graphics::Size { 800, 600 }));
    EXPECT_EQ(program.saver().Picture().pixels(), desktop) << "kept before the tint";
    // Bit by bit: 1 & 170 = 0, 2 & 210 = 2, 3 & 250 = 2. Such small values tell an AND from a
    // blend or a scaling.
    EXPECT_EQ(program.saver().windowContent().pixel(700, 500), makePixel(0, 2, 2));
}

// Stores that hold the capture and the moving picture apart in a display server (as X11's keep
// both in the server) give the same frames: the same pixels in the window and on the screen, and
// the snapshot kept untinted.
TEST(SaverBackdrop, ACaptureHeldApartGivesTheSameFramesAsOneTakenIntoTheWindow)
{
    graphics::Surface desktop(800, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            desktop.setPixel(x, y, makePixel(std::uint8_t(x * 7), std::uint8_t(y * 5), std::uint8_t(x ^ y)));
    // Copies, because the program and its display are gone once `run` returns. The order of the
    // members is the order in which they are filled below.
    struct Frames {
        graphics::Surface content, shown, snapshot;
    };
    const auto run = [&](bool held) {
        ProgramHarness program("/S", { .screen = { 800, 600 }, .desktop = desktop },
            held ? ProgramHarness::Stores::ComposedInServer : ProgramHarness::Stores::Plain);
        program.clickDuring(3);
        EXPECT_EQ(program.run(), 0);
        // Proves that the two runs really took different paths; otherwise equal frames would mean
        // nothing.
        EXPECT_EQ(program.composingDisplay.capturesHeld, held ? 1 : 0);
        return Frames { program.saver().windowContent(), program.backend.window(program.backend.lastWindow())->presented,
            program.saver().Picture().pixels() };
    };
    const Frames taken = run(false);
    const Frames held = run(true);
    EXPECT_TRUE(held.content == taken.content);
    EXPECT_TRUE(held.shown == taken.shown);
    // What the display server composed on the screen must also match what the form reports as its
    // content.
    EXPECT_TRUE(held.shown == held.content);
    EXPECT_TRUE(held.snapshot == desktop);
}

TEST(SaverBackdrop, WithoutACaptureTheTintLiesOverBlack)
{
    ProgramHarness program("/S", { .captureWorks = false });
    program.clickDuring(1);
    EXPECT_EQ(program.run(), 0);
    // Black ANDed with any tint stays black, and a failed capture does not stop the saver from
    // running and ending normally.
    EXPECT_EQ(program.saver().windowContent().pixel(799, 599), makePixel(0, 0, 0));
}

} // namespace
} // namespace ondessa
