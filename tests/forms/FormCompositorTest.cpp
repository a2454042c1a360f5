// What a form's window shows: the window's backing store, the persistent image beside or in it,
// and captures of the screen straight into it.

#include "platform/backends/headless/HeadlessBackend.h"
#include "platform/backends/headless/HeadlessSystemServices.h"
#include "platform/forms/Form.h"
#include "platform/forms/Label.h"
#include "platform/forms/Runtime.h"
#include "platform/winapi/WinApi.h"
#include "tests/support/TestCaseName.h"
#include "tests/support/TestIdentity.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ondessa::forms {
namespace {

using graphics::makePixel;
using graphics::Rect;

const graphics::Pixel kRed = makePixel(255, 0, 0);
const graphics::Pixel kGreen = makePixel(0, 255, 0);
const graphics::Pixel kWhite = makePixel(255, 255, 255);

// A desktop whose every pixel differs from its neighbours, so a misplaced copy shows.
platform::HeadlessOptions patternedScreen()
{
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

    platform::HeadlessBackend backend { patternedScreen() };
    platform::HeadlessSystemServices services;
    Runtime runtime { backend, services, testing_support::testIdentity(), "" };
    // 100 x 80 pixels at 96 dots per inch, white.
    FormDefinition definition { .borderStyle = BorderStyle::None, .client = { 0, 0, 1500, 1200 }, .backColor = 0x00FFFFFF, .autoRedraw = true };
};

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

TEST_F(FormCompositorTest, AResizedWindowGetsANewStoreThatKeepsWhatWasDrawn)
{
    Form form(definition);
    form.Show();
    form.Line(0, 0, 300, 300, LineShape::FilledBox, 0x000000FF);
    runtime.doEvents();
    EXPECT_EQ(window().backingStores, 1);

    form.setWindowState(WindowState::Maximized);
    EXPECT_EQ(window().backingStores, 2);
    EXPECT_EQ(form.windowContent().size(), (graphics::Size { 200, 150 }));
    runtime.doEvents();
    EXPECT_EQ(backend.presents().back().area, (Rect { 0, 0, 200, 150 }));
    EXPECT_EQ(window().presented.pixel(20, 20), kRed);
    EXPECT_EQ(window().presented.pixel(21, 21), kWhite);
    EXPECT_EQ(window().presented.pixel(199, 149), kWhite) << "the new part is the back colour";
}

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

    form.Show();
    runtime.doEvents();
    EXPECT_EQ(window().backingStores, 1) << "shown with the same store";
    EXPECT_EQ(window().presented.pixel(99, 79), makePixel(129, 99, 7));
}

// Where the window system holds a whole capture apart (X11 keeps it in the server), the tinted
// snapshot and a picture drawn over it go out as one frame without the pixels coming back, and
// when they do come back they hold exactly what was shown.
TEST(HeldCaptureTest, TheMaskedSnapshotAndAPictureOverItAreShownAsTheyAreHeld)
{
    using namespace winapi;
    platform::HeadlessOptions options = patternedScreen();
    options.holdsCaptures = true;
    platform::HeadlessBackend backend(options);
    platform::HeadlessSystemServices services;
    Runtime runtime { backend, services, testing_support::testIdentity(), "" };
    Form form({ .borderStyle = BorderStyle::None, .client = { 0, 0, 1500, 1200 }, .autoRedraw = true });
    form.Load();
    const HDC desktop = GetDC(GetDesktopWindow());
    ASSERT_TRUE(BitBlt(form.hdc(), 0, 0, 100, 80, desktop, 0, 0, SRCCOPY));
    ReleaseDC(GetDesktopWindow(), desktop);
    const graphics::Picture snapshot = form.Image();
    form.Show();
    form.setDrawMode(DrawMode::MaskPen);
    form.Line(0, 0, 1485, 1185, LineShape::FilledBox, 0x00F0C35A); // not the saver's glass
    const graphics::Pixel tint = makePixel(0x5A, 0xC3, 0xF0);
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

// A window of the patterned screen's size whose white store holds a capture of the whole screen.
class HeldCaptureStore {
protected:
    static platform::HeadlessOptions holdingScreen()
    {
        platform::HeadlessOptions options = patternedScreen();
        options.holdsCaptures = true;
        return options;
    }
    void capture() { ASSERT_TRUE(store->captureScreen(store->rect(), { 0, 0 })); }

    platform::HeadlessBackend backend { holdingScreen() };
    const platform::WindowHandle window = backend.createWindow({ .bounds = { 0, 0, 200, 150 } });
    std::unique_ptr<platform::WindowBackingStore> store = backend.createBackingStore(window, { 200, 150 }, kWhite);
};

class HeldCaptureStoreTest : public HeldCaptureStore, public testing::Test { };

// A picture moving over a held capture: the first frames are shown from the held pixels, then
// the pixels come back once and every later frame is only what was drawn. Before, each frame
// sent every drawing since the capture again and the list of them grew without end.
TEST_F(HeldCaptureStoreTest, APictureMovingOverAHeldCaptureBringsThePixelsBackOnce)
{
    capture();
    const graphics::Pixel tint = makePixel(0x5A, 0xC3, 0xF0);
    store->mask(store->rect(), tint);
    ASSERT_TRUE(store->pixelsHeldElsewhere());

    int frames = 0;
    for (int step = 0; step < 40; ++step, ++frames) {
        const Rect picture { 3 * step, 2 * step, 20, 30 };
        graphics::Surface& pixels = store->pixelsToCover(picture);
        pixels.fillRect(picture, step % 2 ? kRed : kGreen);
        store->flush({ &picture, 1 });
        if (!store->pixelsHeldElsewhere())
            break;
    }
    EXPECT_LT(frames, 20) << "the pixels came back after the first frames";
    EXPECT_EQ(backend.window(window)->presented.pixel(2, 1), kGreen) << "the first frame's picture, kept";
    EXPECT_EQ(store->pixels().pixel(199, 149), makePixel(199, 149, 7) & tint) << "fetched masked";
    EXPECT_EQ(store->pixels().pixel(2, 1), kGreen);
    const Rect later { 150, 100, 20, 30 };
    store->pixelsToCover(later).fillRect(later, kRed);
    store->flush({ &later, 1 });
    EXPECT_FALSE(store->pixelsHeldElsewhere());
    EXPECT_EQ(backend.presents().back().area, later);
    EXPECT_EQ(backend.window(window)->presented.pixel(169, 129), kRed);
}

struct HeldDrawingsCase {
    const char* what;
    std::vector<Rect> drawn; // over the held capture, in order, each in the next colour
};

class HeldCaptureFetch : public HeldCaptureStore, public testing::TestWithParam<HeldDrawingsCase> { };

// When the held pixels come back, every drawing made over them stays as drawn and everything
// else is the capture, also where it lies between drawings that were kept in one piece.
TEST_P(HeldCaptureFetch, KeepsTheDrawingsAndTakesEverythingElseFromTheCapture)
{
    const HeldDrawingsCase& c = GetParam();
    capture();

    graphics::Surface expected = patternedScreen().desktop;
    const graphics::Pixel colours[] = { kRed, kGreen, makePixel(0, 0, 255) };
    for (std::size_t i = 0; i < c.drawn.size(); ++i) {
        store->pixelsToCover(c.drawn[i]).fillRect(c.drawn[i], colours[i % 3]);
        expected.fillRect(c.drawn[i], colours[i % 3]);
    }
    ASSERT_TRUE(store->pixelsHeldElsewhere()) << c.what;
    const graphics::Surface& fetched = store->pixels();
    EXPECT_FALSE(store->pixelsHeldElsewhere());
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(fetched.pixel(x, y), expected.pixel(x, y)) << c.what << ": at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldCaptureFetch,
    testing::Values(HeldDrawingsCase { "a picture's first places, a few pixels apart",
                        { { 0, 0, 20, 30 }, { 3, 2, 20, 30 }, { 6, 4, 20, 30 }, { 9, 6, 20, 30 } } },
        HeldDrawingsCase { "a staircase with the capture in its corners", { { 0, 0, 20, 20 }, { 5, 5, 20, 20 }, { 10, 10, 20, 20 } } },
        HeldDrawingsCase { "far apart", { { 0, 0, 10, 10 }, { 180, 130, 20, 20 } } },
        HeldDrawingsCase { "one inside another", { { 50, 50, 40, 40 }, { 60, 60, 5, 5 } } }),
    [](const testing::TestParamInfo<HeldDrawingsCase>& testCase) { return testing_support::caseName(testCase.param.what); });

struct PicturesApartCase {
    const char* what;
    bool overHeldCapture;
    std::vector<graphics::Point> places; // where each picture is drawn, in order, and flushed
    bool maskAtEnd = false; // the whole store masked after the last picture
};

// The patterned screen, with stores that keep the latest picture apart as X11's do.
platform::HeadlessOptions keepingPictures(bool holdsCaptures)
{
    platform::HeadlessOptions options = patternedScreen();
    options.holdsCaptures = holdsCaptures;
    options.keepsPicturesApart = true;
    return options;
}

class PicturesKeptApart : public testing::TestWithParam<PicturesApartCase> {
protected:
    // Two 20 x 30 pictures whose every pixel differs, so a copy from the wrong place shows.
    static std::shared_ptr<const graphics::Surface> picture(int which)
    {
        auto pixels = std::make_shared<graphics::Surface>(20, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 20; ++x)
                pixels->setPixel(x, y, makePixel(std::uint8_t(200 + x), std::uint8_t(100 + y), std::uint8_t(50 * which)));
        return pixels;
    }
};

// However the pictures move, the window shows after each flush what drawing each of them into
// the pixels would have shown, and the pixels, once asked for, are exactly that.
TEST_P(PicturesKeptApart, ShowAndSettleAsIfDrawnIntoThePixels)
{
    const PicturesApartCase& c = GetParam();
    platform::HeadlessBackend backend { keepingPictures(c.overHeldCapture) };
    const platform::WindowHandle window = backend.createWindow({ .bounds = { 0, 0, 200, 150 } });
    auto store = backend.createBackingStore(window, { 200, 150 }, kWhite);
    graphics::Surface expected(200, 150, kWhite);
    if (c.overHeldCapture) {
        ASSERT_TRUE(store->captureScreen(store->rect(), { 0, 0 }));
        expected = patternedScreen().desktop;
    }
    const Rect whole = store->rect();
    store->flush({ &whole, 1 });

    const std::shared_ptr<const graphics::Surface> pictures[] = { picture(1), picture(2) };
    for (std::size_t i = 0; i < c.places.size(); ++i) {
        const auto& drawn = pictures[i % 2];
        const Rect touched = store->drawPicture(drawn, c.places[i]);
        EXPECT_EQ(touched, expected.copyFrom(*drawn, drawn->rect(), c.places[i])) << c.what << ": drawing " << i;
        store->flush({ &touched, 1 });
        ASSERT_TRUE(backend.window(window)->presented == expected) << c.what << ": shown after drawing " << i;
    }
    if (c.maskAtEnd) {
        const graphics::Pixel tint = makePixel(0x5A, 0xC3, 0xF0);
        store->mask(whole, tint);
        expected.maskRect(whole, tint);
        store->flush({ &whole, 1 });
        ASSERT_TRUE(backend.window(window)->presented == expected) << c.what << ": shown after the mask";
    }
    const graphics::Surface& settled = store->pixels();
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(settled.pixel(x, y), expected.pixel(x, y)) << c.what << ": at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Cases, PicturesKeptApart,
    testing::Values(PicturesApartCase { "moving a few pixels a frame", false, { { 10, 10 }, { 13, 12 }, { 16, 14 }, { 13, 16 }, { 10, 13 } } },
        PicturesApartCase { "jumping clear of its last place", false, { { 0, 0 }, { 100, 80 }, { 40, 20 } } },
        PicturesApartCase { "drawn again where it was", false, { { 30, 30 }, { 30, 30 }, { 30, 30 } } },
        PicturesApartCase { "partly off every edge", false, { { -5, -7 }, { 190, -3 }, { 185, 140 }, { -10, 130 } } },
        PicturesApartCase { "wholly off the store", false, { { 20, 20 }, { 300, 20 }, { 22, 21 } } },
        PicturesApartCase { "over a held capture, then masked", true, { { 0, 0 }, { 3, 2 }, { 6, 4 } }, true },
        PicturesApartCase { "over a held capture until it comes back",
            true, { { 0, 0 }, { 3, 2 }, { 6, 4 }, { 9, 6 }, { 12, 8 }, { 15, 10 }, { 18, 12 }, { 21, 14 }, { 24, 16 } } }),
    [](const testing::TestParamInfo<PicturesApartCase>& testCase) { return testing_support::caseName(testCase.param.what); });

// A capture of the whole store replaces everything drawn before it, the picture kept apart too.
TEST(PicturesKeptApartTest, ACaptureOfTheWholeStoreReplacesThePictureKeptApart)
{
    platform::HeadlessBackend backend { keepingPictures(true) };
    const platform::WindowHandle window = backend.createWindow({ .bounds = { 0, 0, 200, 150 } });
    auto store = backend.createBackingStore(window, { 200, 150 }, kWhite);
    const Rect whole = store->rect();
    const Rect touched = store->drawPicture(std::make_shared<const graphics::Surface>(20, 30, kRed), { 40, 40 });
    store->flush({ &touched, 1 });
    ASSERT_EQ(backend.window(window)->presented.pixel(45, 45), kRed);

    ASSERT_TRUE(store->captureScreen(whole, { 0, 0 }));
    store->flush({ &whole, 1 });
    EXPECT_TRUE(backend.window(window)->presented == patternedScreen().desktop) << "shown";
    EXPECT_TRUE(store->pixels() == patternedScreen().desktop) << "fetched";
}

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
