// A store's pixels composed in a display server (X11's stores), driven against a server in
// memory: what the window shows, what the pixels hold once asked for, and what the server was
// asked to do on the way.

#include "platform/backend/ServerComposedPixels.h"
#include "tests/support/FakeDisplayServer.h"
#include "tests/support/TestCaseName.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ondessa::platform {
namespace {

using graphics::makePixel;
using graphics::Rect;
using testing_support::FakeDisplayServer;
using testing_support::FakeServerCopy;

const graphics::Pixel kRed = makePixel(255, 0, 0);
const graphics::Pixel kGreen = makePixel(0, 255, 0);
const graphics::Pixel kWhite = makePixel(255, 255, 255);
const graphics::Pixel kTint = makePixel(0x5A, 0xC3, 0xF0);

// A 200 x 150 screen whose every pixel differs from its neighbours, so a misplaced copy shows.
graphics::Surface patternedScreen()
{
    graphics::Surface screen(200, 150);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            screen.setPixel(x, y, makePixel(std::uint8_t(x), std::uint8_t(y), 7));
    return screen;
}

// A white store of the screen's size on a window of its size.
class Composed {
protected:
    void capture() { ASSERT_TRUE(composed.captureScreen(composed.rect(), { 0, 0 })); }
    void flush(Rect area) { composed.flush({ &area, 1 }); }

    FakeDisplayServer server { patternedScreen(), { 200, 150 } };
    graphics::Surface pixels;
    ServerComposedPixels<FakeServerCopy> composed { server, pixels, { 200, 150 }, kWhite };
};

class ServerComposedPixelsTest : public Composed, public testing::Test { };

// The saver's first frame: the screen copied, tinted and shown in the server, with no memory
// made and nothing read here; the pixels come once, masked, when asked for.
TEST_F(ServerComposedPixelsTest, AWholeCaptureIsCopiedMaskedAndShownInTheServerUntilAskedFor)
{
    capture();
    EXPECT_EQ(server.screenCopies, 1);
    EXPECT_EQ(server.ordinaryCaptures, 0);
    const auto kept = composed.keepCopy();
    ASSERT_TRUE(kept) << "the capture itself is the copy";
    EXPECT_EQ(composed.mask(composed.rect(), kTint), composed.rect());
    EXPECT_FALSE(composed.keepCopy()) << "masked: no longer the screen as captured";
    flush(composed.rect());

    ASSERT_EQ(server.frames.size(), 1u);
    EXPECT_TRUE(server.frames[0].fromHeld);
    EXPECT_EQ(server.window.pixel(199, 149), makePixel(199, 149, 7) & kTint);
    EXPECT_TRUE(pixels.isEmpty()) << "no memory made for the first frame";
    EXPECT_EQ(server.reads, 0);

    EXPECT_TRUE(composed.pixels() == server.window) << "fetched: what was shown";
    EXPECT_EQ(server.reads, 1);
    EXPECT_FALSE(composed.heldInServer());
    EXPECT_TRUE(kept() == patternedScreen()) << "the copy kept is the untinted screen";
}

TEST_F(ServerComposedPixelsTest, APartOfTheStoreIsCapturedIntoThePixels)
{
    ASSERT_TRUE(composed.captureScreen({ 10, 20, 50, 40 }, { 5, 5 }));
    EXPECT_EQ(server.screenCopies, 0);
    EXPECT_EQ(server.ordinaryCaptures, 1);
    EXPECT_FALSE(composed.heldInServer());
    EXPECT_EQ(pixels.pixel(5, 5), makePixel(10, 20, 7));
    EXPECT_EQ(pixels.pixel(4, 4), kWhite);
    EXPECT_FALSE(composed.keepCopy());
}

TEST_F(ServerComposedPixelsTest, AHeldCaptureTheServerCannotGiveBackComesBackBlackUnderItsMask)
{
    capture();
    composed.mask(composed.rect(), kTint);
    server.readFails = true;
    EXPECT_EQ(composed.pixels().pixel(100, 100), graphics::kOpaque & kTint);
}

// A moving picture is sent once and shown from the server wherever it goes; where the window
// cannot show copies (another X screen), it goes into the pixels instead, with the same frames.
TEST(ServerComposedPicturesTest, APictureIsSentOnceAndShownFromTheServerWhereTheWindowCan)
{
    for (const bool showsCopies : { true, false }) {
        FakeDisplayServer server { patternedScreen(), { 200, 150 } };
        server.showsKeptPictures = showsCopies;
        graphics::Surface pixels;
        ServerComposedPixels<FakeServerCopy> composed { server, pixels, { 200, 150 }, kWhite };
        const auto picture = std::make_shared<const graphics::Surface>(20, 30, kRed);
        for (int step = 0; step < 4; ++step) {
            const Rect touched = composed.drawPicture(picture, { 10 + 3 * step, 10 + 2 * step });
            composed.flush({ &touched, 1 });
            EXPECT_EQ(server.frames.back().withPicture, showsCopies) << step;
            EXPECT_EQ(server.window.pixel(10 + 3 * step, 10 + 2 * step), kRed) << step;
        }
        EXPECT_EQ(server.picturesKept, 1) << showsCopies;
        EXPECT_EQ(composed.pixels().pixel(9, 10), kWhite);
        EXPECT_EQ(composed.pixels().pixel(10, 10), kRed) << "what stays in sight of the first place, settled";
    }
}

// A picture moving over a held capture: the first frames are shown from the held pixels, then
// the pixels come back once and every later frame is only what was drawn. Before, each frame
// sent every drawing since the capture again and the list of them grew without end.
TEST_F(ServerComposedPixelsTest, APictureMovingOverAHeldCaptureBringsThePixelsBackOnce)
{
    capture();
    composed.mask(composed.rect(), kTint);
    ASSERT_TRUE(composed.heldInServer());

    int frames = 0;
    for (int step = 0; step < 40; ++step, ++frames) {
        const Rect picture { 3 * step, 2 * step, 20, 30 };
        composed.pixelsToCover(picture).fillRect(picture, step % 2 ? kRed : kGreen);
        flush(picture);
        if (!composed.heldInServer())
            break;
    }
    EXPECT_LT(frames, 20) << "the pixels came back after the first frames";
    EXPECT_EQ(server.reads, 1);
    EXPECT_EQ(server.window.pixel(2, 1), kGreen) << "the first frame's picture, kept";
    EXPECT_EQ(composed.pixels().pixel(199, 149), makePixel(199, 149, 7) & kTint) << "fetched masked";
    EXPECT_EQ(composed.pixels().pixel(2, 1), kGreen);
    const Rect later { 150, 100, 20, 30 };
    composed.pixelsToCover(later).fillRect(later, kRed);
    flush(later);
    EXPECT_FALSE(composed.heldInServer());
    EXPECT_FALSE(server.frames.back().fromHeld);
    EXPECT_EQ(server.frames.back().dirty, std::vector<Rect> { later });
    EXPECT_EQ(server.window.pixel(169, 129), kRed);
}

struct HeldDrawingsCase {
    const char* what;
    std::vector<Rect> drawn; // over the held capture, in order, each in the next colour
};

class HeldCaptureFetch : public Composed, public testing::TestWithParam<HeldDrawingsCase> { };

// When the held pixels come back, every drawing made over them stays as drawn and everything
// else is the capture, also where it lies between drawings that were kept in one piece.
TEST_P(HeldCaptureFetch, KeepsTheDrawingsAndTakesEverythingElseFromTheCapture)
{
    const HeldDrawingsCase& c = GetParam();
    capture();

    graphics::Surface expected = patternedScreen();
    const graphics::Pixel colours[] = { kRed, kGreen, makePixel(0, 0, 255) };
    for (std::size_t i = 0; i < c.drawn.size(); ++i) {
        composed.pixelsToCover(c.drawn[i]).fillRect(c.drawn[i], colours[i % 3]);
        expected.fillRect(c.drawn[i], colours[i % 3]);
    }
    ASSERT_TRUE(composed.heldInServer()) << c.what;
    const graphics::Surface& fetched = composed.pixels();
    EXPECT_FALSE(composed.heldInServer());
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

class PicturesKeptApart : public Composed, public testing::TestWithParam<PicturesApartCase> {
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
    graphics::Surface expected(200, 150, kWhite);
    if (c.overHeldCapture) {
        capture();
        expected = patternedScreen();
    }
    const Rect whole = composed.rect();
    flush(whole);

    const std::shared_ptr<const graphics::Surface> pictures[] = { picture(1), picture(2) };
    for (std::size_t i = 0; i < c.places.size(); ++i) {
        const auto& drawn = pictures[i % 2];
        const Rect touched = composed.drawPicture(drawn, c.places[i]);
        EXPECT_EQ(touched, expected.copyFrom(*drawn, drawn->rect(), c.places[i])) << c.what << ": drawing " << i;
        flush(touched);
        ASSERT_TRUE(server.window == expected) << c.what << ": shown after drawing " << i;
    }
    if (c.maskAtEnd) {
        composed.mask(whole, kTint);
        expected.maskRect(whole, kTint);
        flush(whole);
        ASSERT_TRUE(server.window == expected) << c.what << ": shown after the mask";
    }
    const graphics::Surface& settled = composed.pixels();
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
TEST_F(ServerComposedPixelsTest, ACaptureOfTheWholeStoreReplacesThePictureKeptApart)
{
    const Rect whole = composed.rect();
    flush(composed.drawPicture(std::make_shared<const graphics::Surface>(20, 30, kRed), { 40, 40 }));
    ASSERT_EQ(server.window.pixel(45, 45), kRed);

    capture();
    flush(whole);
    EXPECT_TRUE(server.window == patternedScreen()) << "shown";
    EXPECT_TRUE(composed.pixels() == patternedScreen()) << "fetched";
}

} // namespace
} // namespace ondessa::platform
