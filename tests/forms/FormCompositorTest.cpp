// What a form's window shows: the window's backing store, the persistent image beside or in it,
// and captures of the screen straight into it.

#include "platform/backends/headless/HeadlessBackend.h"
#include "platform/backends/headless/HeadlessSystemServices.h"
#include "platform/forms/Form.h"
#include "platform/forms/Label.h"
#include "platform/forms/Runtime.h"
#include "platform/winapi/WinApi.h"
#include "tests/support/ServerComposingDisplay.h"
#include "tests/support/TestIdentity.h"

#include <gtest/gtest.h>

#include <memory>

namespace ondessa::forms {
namespace {

using graphics::makePixel;
using graphics::Rect;

// Drives forms on a headless display and compares the surface that drawing lands in, the window's
// content in its backing store, and what the backend recorded as presented. Tests draw, let
// runtime.doEvents() present the result, then read the window's record. Form coordinates run 15 to
// a pixel, so 150 is pixel 10, and colours given to a form hold red in the lowest byte. The last
// test leaves forms out and flushes a backing store directly.
const graphics::Pixel kRed = makePixel(255, 0, 0);
const graphics::Pixel kGreen = makePixel(0, 255, 0);
const graphics::Pixel kWhite = makePixel(255, 255, 255);

// A desktop whose every pixel differs from its neighbours, so a misplaced copy shows.
platform::HeadlessOptions patternedScreen()
{
    // Coordinates stay below 200 and 150, so they fit a colour byte without wrapping, and a
    // pixel's red and green name the spot it was copied from.
    platform::HeadlessOptions options;
    options.screen = { 200, 150 };
    options.desktop = graphics::Surface(200, 150);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            options.desktop.setPixel(x, y, makePixel(std::uint8_t(x), std::uint8_t(y), 7));
    return options;
}

class FormCompositorTest : public testing::Test {
protected:
    const platform::HeadlessBackend::WindowRecord& window() { return *backend.window(backend.lastWindow()); }
    // The pixels drawing lands in, as BitBlt sees them.
    graphics::Surface& drawingTarget(Form& form) { return DeviceContext::fromHandle(form.hdc())->surface(); }

    // Members are built in this order and destroyed in reverse, so the backend and services exist
    // before the runtime that is given them and are still there when it goes.
    platform::HeadlessBackend backend { patternedScreen() };
    platform::HeadlessSystemServices services;
    Runtime runtime { backend, services, testing_support::testIdentity(), "" };
    // 100 x 80 pixels at 96 dots per inch, white.
    FormDefinition definition { .borderStyle = BorderStyle::None, .client = { 0, 0, 1500, 1200 }, .backColor = 0x00FFFFFF, .autoRedraw = true };
};

// Buffer addresses are compared as well as colours: equal data() pointers mean the image and the
// store are one piece of memory. While the label is visible the two must part, or its green would
// end up in Image().
TEST_F(FormCompositorTest, ThePersistentImageIsTheStoresPixelsUntilAControlIsDrawnOverIt)
{
    Form form(definition);
    Label label(form, "Label1", { .placement = { 150, 150, 300, 300 }, .backColor = 0x0000FF00 });
    label.setVisible(false);
    form.Show();
    form.Line(0, 0, 1485, 1185, LineShape::FilledBox, 0x000000FF);
    runtime.doEvents();
    EXPECT_EQ(drawingTarget(form).data(), form.windowContent().data()) << "no second window-sized buffer";
    EXPECT_EQ(window().presented.pixel(50, 50), kRed);

    // The label covers pixels 10 to 29 each way, so (15, 15) lies under it and (50, 50) beside it.
    label.setVisible(true);
    runtime.doEvents();
    EXPECT_NE(drawingTarget(form).data(), form.windowContent().data());
    EXPECT_EQ(form.windowContent().pixel(15, 15), kGreen) << "the control is drawn over the store";
    EXPECT_EQ(form.Image().pixels().pixel(15, 15), kRed) << "the image never holds a control";
    EXPECT_EQ(window().presented.pixel(15, 15), kGreen);
    // Drawing under the control shows around it, not over it.
    form.Line(0, 0, 1485, 1185, LineShape::FilledBox, 0x00FFFFFF);
    runtime.doEvents();
    EXPECT_EQ(window().presented.pixel(15, 15), kGreen);
    EXPECT_EQ(window().presented.pixel(50, 50), kWhite);

    label.setVisible(false);
    runtime.doEvents();
    EXPECT_EQ(drawingTarget(form).data(), form.windowContent().data()) << "the image is the store again";
    EXPECT_EQ(window().presented.pixel(15, 15), kWhite);
    EXPECT_EQ(backend.presents().back().area, (Rect { 0, 0, 100, 80 }));
}

// The box ends at 300 / 15 = 20 and includes that pixel, so after the resize (20, 20) must still
// be red and (21, 21) the back colour.
TEST_F(FormCompositorTest, AResizedWindowGetsANewStoreThatKeepsWhatWasDrawn)
{
    Form form(definition);
    form.Show();
    form.Line(0, 0, 300, 300, LineShape::FilledBox, 0x000000FF);
    runtime.doEvents();
    EXPECT_EQ(window().backingStores, 1);

    form.setWindowState(WindowState::Maximized);
    // Checked before doEvents(): the new store is made within setWindowState() and does not wait
    // for a pass.
    EXPECT_EQ(window().backingStores, 2);
    EXPECT_EQ(form.windowContent().size(), (graphics::Size { 200, 150 }));
    runtime.doEvents();
    EXPECT_EQ(backend.presents().back().area, (Rect { 0, 0, 200, 150 }));
    EXPECT_EQ(window().presented.pixel(20, 20), kRed);
    EXPECT_EQ(window().presented.pixel(21, 21), kWhite);
    EXPECT_EQ(window().presented.pixel(199, 149), kWhite) << "the new part is the back colour";
}

// The source offset (30, 20) can be read from the pattern: store pixel (99, 79), the last one
// copied, must hold desktop pixel (129, 99).
TEST_F(FormCompositorTest, ACopyFromTheDesktopLandsInTheStoreOfAWindowNotYetShown)
{
    using namespace winapi;
    Form form(definition);
    form.Load();
    const HDC desktop = GetDC(GetDesktopWindow());
    ASSERT_TRUE(BitBlt(form.hdc(), 0, 0, 100, 80, desktop, 30, 20, SRCCOPY));
    ReleaseDC(GetDesktopWindow(), desktop);
    ASSERT_EQ(backend.lastWindow(), platform::WindowHandle(1)) << "the context came with its window";
    EXPECT_FALSE(window().visible);
    EXPECT_EQ(window().backingStores, 1);
    EXPECT_EQ(backend.captures(), 1);
    EXPECT_EQ(form.windowContent().pixel(0, 0), makePixel(30, 20, 7));
    EXPECT_EQ(form.windowContent().pixel(99, 79), makePixel(129, 99, 7));

    // Nothing is drawn again after the capture, so a fresh store here would lose the captured
    // pixels.
    form.Show();
    runtime.doEvents();
    EXPECT_EQ(window().backingStores, 1) << "shown with the same store";
    EXPECT_EQ(window().presented.pixel(99, 79), makePixel(129, 99, 7));
}

// Where the window system composes stores in the server (X11), the tinted snapshot and a picture
// drawn over it go out as one frame without the pixels coming back, and when they do come back
// they hold exactly what was shown.
TEST(HeldCaptureTest, TheMaskedSnapshotAndAPictureOverItAreShownAsTheyAreHeld)
{
    using namespace winapi;
    platform::HeadlessBackend backend(patternedScreen());
    platform::HeadlessSystemServices services;
    testing_support::ServerComposingDisplay display(backend);
    Runtime runtime { display, services, testing_support::testIdentity(), "" };
    Form form({ .borderStyle = BorderStyle::None, .client = { 0, 0, 1500, 1200 }, .autoRedraw = true });
    form.Load();
    const HDC desktop = GetDC(GetDesktopWindow());
    ASSERT_TRUE(BitBlt(form.hdc(), 0, 0, 100, 80, desktop, 0, 0, SRCCOPY));
    ReleaseDC(GetDesktopWindow(), desktop);
    const graphics::Picture snapshot = form.Image();
    form.Show();
    // MaskPen combines by bitwise AND: desktop pixel (99, 79, 7) with the tint (0x5A, 0xC3, 0xF0)
    // gives (66, 67, 0).
    form.setDrawMode(DrawMode::MaskPen);
    form.Line(0, 0, 1485, 1185, LineShape::FilledBox, 0x00F0C35A); // not the saver's glass
    const graphics::Pixel tint = makePixel(0x5A, 0xC3, 0xF0);
    // The picture fills pixels 10 to 19 each way and replaces what is there: plain red is expected
    // at (12, 12) although MaskPen is still set.
    form.PaintPicture(graphics::Picture(graphics::Surface(10, 10, kRed), 15, 15), 150, 150);
    runtime.doEvents();

    ASSERT_EQ(backend.presents().size(), 1u) << "one frame";
    EXPECT_EQ(backend.presents()[0].area, (Rect { 0, 0, 100, 80 }));
    const graphics::Surface& shown = backend.window(backend.lastWindow())->presented;
    EXPECT_EQ(shown.pixel(9, 9), makePixel(9, 9, 7) & tint);
    EXPECT_EQ(shown.pixel(12, 12), kRed);
    EXPECT_EQ(shown.pixel(99, 79), makePixel(99, 79, 7) & tint);
    EXPECT_EQ(snapshot.pixels().pixel(99, 79), makePixel(99, 79, 7)) << "the snapshot is kept untinted";
    EXPECT_EQ(shown, form.windowContent()) << "the pixels, fetched, are what was shown";
}

// A rectangle is left, top, width and height, so { 5, 6, 7, 8 } ends at pixel (11, 13) and (12,
// 13) is just outside. The second ends at (39, 29), the window's last pixel. Each rectangle is
// recorded as its own present.
TEST(HeadlessBackingStoreTest, AFlushShowsExactlyItsRectangles)
{
    platform::HeadlessBackend backend;
    const platform::WindowHandle window = backend.createWindow({ .bounds = { 0, 0, 40, 30 } });
    auto store = backend.createBackingStore(window, { 40, 30 }, kWhite);
    store->pixels().fill(kRed);
    const Rect dirty[] = { { 5, 6, 7, 8 }, { 30, 20, 10, 10 } };
    store->flush(dirty);
    ASSERT_EQ(backend.presents().size(), 2u);
    EXPECT_EQ(backend.presents()[0].area, dirty[0]);
    const graphics::Surface& shown = backend.window(window)->presented;
    EXPECT_EQ(shown.pixel(5, 6), kRed);
    EXPECT_EQ(shown.pixel(11, 13), kRed);
    EXPECT_EQ(shown.pixel(12, 13), 0u) << "outside every rectangle: never presented";
    EXPECT_EQ(shown.pixel(39, 29), kRed);
}

} // namespace
} // namespace ondessa::forms
