// The saver with more than one monitor: the picture stays on the primary, every other monitor
// shows its part of the desktop through the same glass, and input there is the saver's.

#include "ProgramHarness.h"
#include "SaverTestAccess.h"

#include <gtest/gtest.h>

#include <vector>

namespace ondessa {
namespace {

using graphics::Pixel;
using graphics::Rect;
using platform::Monitor;

// An OLE colour keeps red in its lowest byte, so the glass is red AA, green D2, blue FA. It is
// ANDed with the picture under it: a red of C8 shows as 88, and black stays black.
constexpr Pixel kGlass = graphics::pixelFromOleColor(0x00FAD2AA);

// A desktop whose every pixel tells where it is, over the primary (800 x 600 at the origin)
// and a lower head on its right.
graphics::Surface positionalDesktop(int width, int height)
{
    // The first two channels hold the low bytes of x and y, the third their multiples of 256.
    // Pixel (810, 110) becomes 42, 110, 3, since 810 is 3 * 256 + 42. Positions stay distinct
    // while both coordinates are below 4096.
    graphics::Surface desktop(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            desktop.setPixel(x, y, graphics::makePixel(std::uint8_t(x), std::uint8_t(y), std::uint8_t(x / 256 + 16 * (y / 256))));
    return desktop;
}

// Starts where the 800 pixel wide primary ends and covers x 800 to 1439 and y 100 to 579.
const Monitor kRightHead { { 800, 100, 640, 480 } };

platform::HeadlessOptions twoHeads(bool captureWorks = true)
{
    // The desktop is 1440 wide, 800 for the primary plus 640 for the right head, and 600 high,
    // which also holds the head's bottom edge at 580. With captureWorks false the picture is there
    // but the saver cannot read it.
    return { .screen = { 800, 600 }, .otherMonitors = { kRightHead }, .desktop = positionalDesktop(1440, 600), .captureWorks = captureWorks };
}

// Collects the visible covers in ascending handle order, which the tests rely on when they compare
// by index. Records of destroyed windows can still be found under their handles, so they are
// filtered out. The pointers refer to the display's own records.
std::vector<const platform::HeadlessBackend::WindowRecord*> shownCovers(const platform::HeadlessBackend& display)
{
    std::vector<const platform::HeadlessBackend::WindowRecord*> covers;
    for (platform::WindowHandle handle = 1; handle <= display.lastWindow(); ++handle) {
        const auto* record = display.window(handle);
        if (record && record->description.kind == platform::WindowKind::Cover && record->visible && !record->destroyed)
            covers.push_back(record);
    }
    return covers;
}

// Whether `cover` shows the desktop under it through the glass, sampled across it.
::testing::AssertionResult showsTintedDesktop(const platform::HeadlessBackend::WindowRecord& cover, const graphics::Surface& desktop)
{
    const Rect bounds = cover.description.bounds;
    // The size is compared first, so that the samples below stay inside the presented picture and
    // a cover that was never painted at full size is reported as such.
    if (cover.presented.width() != bounds.width || cover.presented.height() != bounds.height)
        return ::testing::AssertionFailure() << "presented " << cover.presented.width() << "x" << cover.presented.height();
    // Every 37th row and 29th column are enough to notice a shifted or untinted picture: a 640 x
    // 480 cover gets 13 * 23 = 299 samples.
    for (int y = 0; y < bounds.height; y += 37)
        for (int x = 0; x < bounds.width; x += 29) {
            // The cover counts from its own corner, the desktop from the primary's. On the right
            // head, cover pixel (29, 37) must show desktop pixel (829, 137).
            const Pixel expected = desktop.pixel(bounds.x + x, bounds.y + y) & kGlass;
            if (cover.presented.pixel(x, y) != expected)
                return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << std::hex << cover.presented.pixel(x, y)
                                                     << " instead of " << expected;
        }
    return ::testing::AssertionSuccess();
}

TEST(SaverMonitors, ThePictureStaysOnThePrimaryAndTheOtherHeadShowsItsDesktopTinted)
{
    ProgramHarness program("/S", twoHeads());
    const graphics::Surface desktop = positionalDesktop(1440, 600);
    std::int32_t highestX = 0;
    // Looks at every pass rather than at the end, since the picture will have turned back from the
    // edge by then.
    program.backend.onEveryPass([&](platform::HeadlessBackend&) {
        highestX = std::max(highestX, SaverTestAccess::state(program.saver()).picX);
    });
    // By the first pass of step 2 the saver has loaded and finished a whole step. A failing ASSERT
    // leaves only this callback; the run still goes on to its click.
    program.backend.atPass(ProgramHarness::firstPassOfStep(2), [&](platform::HeadlessBackend& display) {
        const auto covers = shownCovers(display);
        ASSERT_EQ(covers.size(), 1u);
        EXPECT_EQ(covers[0]->description.bounds, kRightHead.bounds);
        EXPECT_TRUE(showsTintedDesktop(*covers[0], desktop));
        EXPECT_EQ(display.window(program.saver().hWnd())->description.bounds, (Rect { 0, 0, 800, 600 }));
    });
    program.clickDuring(200);
    EXPECT_EQ(program.run(), 0);
    // 8820 twips are 588 pixels at 15 twips each. Had the bounce used the whole 1440 pixel
    // desktop, the picture would have gone further right.
    EXPECT_EQ(highestX, 8820) << "the bounce turns at the primary's right edge";
}

TEST(SaverMonitors, AnUnreadableScreenLeavesTheOtherHeadBlackBehindTheGlass)
{
    ProgramHarness program("/S", twoHeads(false));
    program.backend.atPass(ProgramHarness::firstPassOfStep(2), [&](platform::HeadlessBackend& display) {
        const auto covers = shownCovers(display);
        ASSERT_EQ(covers.size(), 1u);
        // The centre of the 640 x 480 cover. Without a captured desktop the glass lies over black,
        // and ANDing black leaves every colour channel 0 with only the opaque alpha set.
        EXPECT_EQ(covers[0]->presented.pixel(320, 240), graphics::kOpaque);
    });
    program.clickDuring(2);
    EXPECT_EQ(program.run(), 0);
}

// Input over the other head, in its own pixels, reaches the saver in the saver's.
struct CoverInput {
    const char* name;
    Monitor head; // beside the primary
    std::vector<platform::Event> events; // addressed to the cover
    // True if the events alone end the saver within step 2; otherwise the test has to end it with
    // a click of its own.
    bool ends;
    std::int32_t lastX, lastY; // remembered afterwards, twips
};

// Heads lower than the primary, below it, and above and left of it.
const Monitor kLowerHead = kRightHead;
// Begins at the primary's bottom edge, 160 pixels in, so cover pixel (10, 20) is (170, 620) to the
// saver.
const Monitor kHeadBelow { { 160, 600, 640, 480 } };
// Lies wholly at negative x and partly at negative y, so the conversion has to keep the sign:
// cover pixel (10, 20) is (-630, -280).
const Monitor kHeadAboveLeft { { -640, -300, 640, 480 } };

class SaverCoverInput : public testing::TestWithParam<CoverInput> { };

// Sends the events to the cover at the start of step 2, reads the remembered position one pass
// later, and tells from the total number of passes in which step the saver ended.
TEST_P(SaverCoverInput, CountsAsInputToTheSaverInItsCoordinates)
{
    ProgramHarness program("/S", { .screen = { 800, 600 }, .otherMonitors = { GetParam().head } });
    program.backend.atPass(ProgramHarness::firstPassOfStep(2), [&](platform::HeadlessBackend& display) {
        const auto covers = shownCovers(display);
        ASSERT_EQ(covers.size(), 1u);
        platform::WindowHandle cover = platform::kNoWindow;
        // shownCovers returns records without their handles, so the handle is found again by
        // comparing record addresses.
        for (platform::WindowHandle handle = 1; handle <= display.lastWindow(); ++handle)
            if (display.window(handle) == covers[0])
                cover = handle;
        // Works on a copy, because the parameter is const and its events carry 0 as a placeholder
        // window. The handle is filled in only for event types that have a window member.
        for (platform::Event event : GetParam().events) {
            std::visit([&](auto& e) {
                if constexpr (requires { e.window; })
                    e.window = cover;
            },
                event);
            display.queueEvent(event);
        }
    });
    // One pass after queueing, so that the saver has had its chance to handle the events, and
    // still well inside step 2 for the cases that end there.
    program.backend.atPass(ProgramHarness::firstPassOfStep(2) + 1, [&](platform::HeadlessBackend&) {
        EXPECT_EQ(SaverTestAccess::state(program.saver()).lastX, GetParam().lastX);
        EXPECT_EQ(SaverTestAccess::state(program.saver()).lastY, GetParam().lastY);
    });
    if (!GetParam().ends)
        program.clickDuring(3);
    EXPECT_EQ(program.run(), 0);
    const std::uint64_t lastStep = GetParam().ends ? 2 : 3;
    // One pass for loading plus 501 for each step: 1003 if the events ended the saver in step 2,
    // 1504 if it ran on to the click in step 3.
    EXPECT_EQ(program.backend.passes(), 1 + lastStep * ProgramHarness::kPassesPerStep);
}

// TwoPixelMoves and ThreePixelJump enclose the limit for movement: 2 pixels, or 30 twips, are only
// remembered, while 3 pixels, or 45 twips, end the saver.
INSTANTIATE_TEST_SUITE_P(Events, SaverCoverInput,
    testing::Values(
        CoverInput { "Click", kLowerHead, { platform::MouseButtonEvent { 0, { 5, 5 }, platform::kLeftButton, true, 0 } }, true, 0, 0 },
        CoverInput { "Key", kLowerHead, { platform::KeyEvent { 0, 'A', true, 0 } }, true, 0, 0 },
        // (810, 110) and (812, 112) in the saver's pixels: 15 twips each at 96 DPI.
        CoverInput { "TwoPixelMoves", kLowerHead,
            { platform::MouseMoveEvent { 0, { 10, 10 } }, platform::MouseMoveEvent { 0, { 12, 12 } } }, false, 812 * 15, 112 * 15 },
        CoverInput { "ThreePixelJump", kLowerHead,
            { platform::MouseMoveEvent { 0, { 10, 10 } }, platform::MouseMoveEvent { 0, { 13, 10 } } }, true, 0, 0 },
        // (170, 620) and (172, 622).
        CoverInput { "TwoPixelMovesBelow", kHeadBelow,
            { platform::MouseMoveEvent { 0, { 10, 20 } }, platform::MouseMoveEvent { 0, { 12, 22 } } }, false, 172 * 15, 622 * 15 },
        // (-630, -280) and (-628, -278): left of and above the saver's origin.
        CoverInput { "TwoPixelMovesAboveLeft", kHeadAboveLeft,
            { platform::MouseMoveEvent { 0, { 10, 20 } }, platform::MouseMoveEvent { 0, { 12, 22 } } }, false, -628 * 15, -278 * 15 }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(SaverMonitors, ACoverAnotherProgramDestroysComesBackAndTheSaverRunsOn)
{
    ProgramHarness program("/S", twoHeads());
    const graphics::Surface desktop = positionalDesktop(1440, 600);
    // Reports the cover as destroyed during step 2, which leaves the saver that whole step to put
    // up another before step 3 looks.
    program.backend.atPass(ProgramHarness::firstPassOfStep(2), [&](platform::HeadlessBackend& display) {
        for (platform::WindowHandle handle = 1; handle <= display.lastWindow(); ++handle)
            if (display.window(handle)->description.kind == platform::WindowKind::Cover)
                display.queueEvent(platform::WindowDestroyedEvent { handle });
    });
    program.backend.atPass(ProgramHarness::firstPassOfStep(3), [&](platform::HeadlessBackend& display) {
        const auto covers = shownCovers(display);
        ASSERT_EQ(covers.size(), 1u);
        EXPECT_TRUE(showsTintedDesktop(*covers[0], desktop));
    });
    program.clickDuring(3);
    EXPECT_EQ(program.run(), 0);
    // 1504 passes mean that all three steps ran. Had losing the cover counted as a reason to quit,
    // the run would have stopped at 1003.
    EXPECT_EQ(program.backend.passes(), 1 + 3 * ProgramHarness::kPassesPerStep) << "the saver ended early";
}

TEST(SaverMonitors, MonitorsThatComeAreCoveredAndThoseThatGoAreDropped)
{
    ProgramHarness program("/S", twoHeads());
    const graphics::Surface desktop = positionalDesktop(1440, 600);
    // The two new heads split the strip right of the primary at y 300. Neither has the bounds of
    // the old head, so its cover fits neither of them.
    const Monitor upper { { 800, 0, 640, 300 } };
    const Monitor lower { { 800, 300, 640, 300 } };
    program.backend.atPass(ProgramHarness::firstPassOfStep(2), [&](platform::HeadlessBackend& display) {
        display.changeOtherMonitors({ upper, lower });
    });
    program.backend.atPass(ProgramHarness::firstPassOfStep(3), [&](platform::HeadlessBackend& display) {
        const auto covers = shownCovers(display);
        ASSERT_EQ(covers.size(), 2u);
        // Covers come in handle order, so this also expects the upper head, listed first, to have
        // the lower handle.
        EXPECT_EQ(covers[0]->description.bounds, upper.bounds);
        EXPECT_EQ(covers[1]->description.bounds, lower.bounds);
        for (const auto* cover : covers)
            EXPECT_TRUE(showsTintedDesktop(*cover, desktop));
        // Taken away only after the checks above, since `covers` points at the records of these
        // windows. Step 4 then expects no cover to be left.
        display.changeOtherMonitors({});
    });
    program.backend.atPass(ProgramHarness::firstPassOfStep(4), [&](platform::HeadlessBackend& display) {
        EXPECT_TRUE(shownCovers(display).empty());
    });
    program.clickDuring(4);
    EXPECT_EQ(program.run(), 0);
}

} // namespace
} // namespace ondessa

namespace ondessa {
namespace {

// Whether the screen shows the desktop through the glass across `area` (desktop pixels), the
// picture's corner of the primary left out: where it bounced during the first steps.
::testing::AssertionResult screenShowsTintedDesktop(const platform::HeadlessBackend& display, const graphics::Surface& desktop,
    Rect area, graphics::Point desktopAt)
{
    // Three coordinate systems meet here. `area` counts from the primary's corner, `desktopAt`
    // leads from there into the desktop picture, and `origin` is where the screenshot begins. With
    // an origin of (-800, -100) and `desktopAt` (800, 100), (-540, -100) is pixel (260, 0) in both
    // pictures.
    const graphics::Surface screen = display.screenshot();
    const graphics::Point origin = display.desktopOrigin();
    const Rect pictureCorner { 0, 0, 260, 360 };
    for (int y = area.y; y < area.bottom(); y += 23)
        for (int x = area.x; x < area.right(); x += 31) {
            // Samples under the picture are skipped, not failed, because what it shows there is
            // not the tinted desktop.
            if (pictureCorner.contains({ x, y }))
                continue;
            const Pixel expected = desktop.pixel(x + desktopAt.x, y + desktopAt.y) & kGlass;
            const Pixel shown = screen.pixel(x - origin.x, y - origin.y);
            if (shown != expected)
                return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << std::hex << shown << " instead of " << expected;
        }
    return ::testing::AssertionSuccess();
}

class SaverDisplayChange : public testing::TestWithParam<ProgramHarness::Stores> { };

TEST_P(SaverDisplayChange, AScreenThatGrowsShowsItsNewPartTintedAndThePictureBouncesThere)
{
    // The desktop has the later size from the start, so the part that appears when the screen
    // grows already has known contents to compare with.
    const graphics::Surface desktop = positionalDesktop(1280, 1024);
    ProgramHarness program("/S", { .screen = { 800, 600 }, .desktop = desktop }, GetParam());
    std::int32_t highestX = 0;
    program.backend.atPass(ProgramHarness::firstPassOfStep(2), [&](platform::HeadlessBackend& display) {
        // The resolution stays at 96 DPI, so a pixel remains 15 twips and only the size changes.
        display.changeScreen({ 1280, 1024 }, 96);
    });
    program.backend.atPass(ProgramHarness::firstPassOfStep(3), [&](platform::HeadlessBackend& display) {
        EXPECT_EQ(display.window(program.saver().hWnd())->description.bounds, (Rect { 0, 0, 1280, 1024 }));
        EXPECT_TRUE(screenShowsTintedDesktop(display, desktop, { 0, 0, 1280, 1024 }, { 0, 0 }));
    });
    program.backend.onEveryPass([&](platform::HeadlessBackend&) {
        highestX = std::max(highestX, SaverTestAccess::state(program.saver()).picX);
    });
    program.clickDuring(250);
    EXPECT_EQ(program.run(), 0);
    EXPECT_GT(highestX + 3200, 800 * 15) << "the picture reaches the new part";
}

// The primary (800 x 600 at the system's origin) and a head on its right; then the right head
// becomes primary, or is all that is left.
struct PrimaryChange {
    const char* name;
    std::vector<Monitor> othersAfter; // in the desktop pixels of the right head
};

class SaverPrimaryChange : public testing::TestWithParam<std::tuple<PrimaryChange, ProgramHarness::Stores>> { };

TEST_P(SaverPrimaryChange, TheSaverMovesToTheNewPrimaryAndEveryHeadShowsItsOwnDesktopTinted)
{
    // The callbacks below use `change` by reference. It refers into the test's parameter, which
    // outlives the run.
    const auto& [change, stores] = GetParam();
    const graphics::Surface desktop = positionalDesktop(1440, 600);
    ProgramHarness program("/S", twoHeads(), stores);
    std::int32_t highestXAfter = 0;
    program.backend.atPass(ProgramHarness::firstPassOfStep(2), [&](platform::HeadlessBackend& display) {
        // The new primary is given in the old coordinates, the other heads in the new ones, whose
        // origin is the right head's corner.
        display.changePrimary(kRightHead.bounds, change.othersAfter);
    });
    program.backend.atPass(ProgramHarness::firstPassOfStep(3), [&](platform::HeadlessBackend& display) {
        EXPECT_EQ(display.window(program.saver().hWnd())->description.bounds, (Rect { 0, 0, 640, 480 }));
        // The desktop picture still counts from the old primary, so the new primary's (0, 0) is
        // found at (800, 100) in it.
        const graphics::Point rightHead { kRightHead.bounds.x, kRightHead.bounds.y };
        EXPECT_TRUE(screenShowsTintedDesktop(display, desktop, { 0, 0, 640, 480 }, rightHead));
        const auto covers = shownCovers(display);
        // With the old primary gone the list is empty: no cover may be left, and the loop below
        // has nothing to check.
        ASSERT_EQ(covers.size(), change.othersAfter.size());
        for (std::size_t index = 0; index < covers.size(); ++index) {
            const Rect bounds = change.othersAfter[index].bounds;
            EXPECT_EQ(covers[index]->description.bounds, bounds);
            // The old primary still shows the picture where it last was: leave that corner out.
            const Rect beyondPicture { bounds.x + 260, bounds.y, bounds.width - 260, bounds.height };
            // The helper leaves out only the corner at the new origin, so the old primary's has to
            // be cut off here: x -800 to -541 is dropped and -540 to -1 compared.
            EXPECT_TRUE(screenShowsTintedDesktop(display, desktop, beyondPicture, rightHead));
        }
    });
    program.backend.onEveryPass([&](platform::HeadlessBackend& display) {
        // Positions up to pass 1004, the first of step 3, may still come from the wider old
        // primary and would spoil the maximum.
        if (display.passes() > ProgramHarness::firstPassOfStep(3))
            highestXAfter = std::max(highestXAfter, SaverTestAccess::state(program.saver()).picX);
    });
    program.clickDuring(200);
    EXPECT_EQ(program.run(), 0);
    // 6435 twips are 429 pixels, against 588 on the 800 pixel wide primary: the bounce follows the
    // new width of 640.
    EXPECT_EQ(highestXAfter, 6435) << "the bounce turns at the new primary's right edge";
}

INSTANTIATE_TEST_SUITE_P(Stores, SaverDisplayChange, testing::Values(ProgramHarness::Stores::Plain, ProgramHarness::Stores::ComposedInServer),
    [](const auto& testCase) { return std::string(testCase.param == ProgramHarness::Stores::Plain ? "Plain" : "ComposedInServer"); });

// Both changes run with both kinds of store, four cases in all. The old primary's corner becomes
// (-800, -100) because the new origin lies at (800, 100).
INSTANTIATE_TEST_SUITE_P(Changes, SaverPrimaryChange,
    testing::Combine(testing::Values(PrimaryChange { "OldPrimaryStays", { Monitor { { -800, -100, 800, 600 } } } },
                         PrimaryChange { "OldPrimaryGone", {} }),
        testing::Values(ProgramHarness::Stores::Plain, ProgramHarness::Stores::ComposedInServer)),
    [](const auto& testCase) {
        // The name is made a std::string first, since two C strings cannot be joined with +. One
        // case is called "OldPrimaryGonePlain".
        return std::string(std::get<0>(testCase.param).name)
            + (std::get<1>(testCase.param) == ProgramHarness::Stores::Plain ? "Plain" : "ComposedInServer");
    });

} // namespace
} // namespace ondessa
