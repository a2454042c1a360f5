// Surfaces over memory a backend provides, the clipping every drawing call relies on, and the
// pixels of a scaled picture.

#include "platform/graphics/Surface.h"
#include "tests/support/TestCaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace ondessa::graphics {
namespace {

TEST(SurfaceMemory, MovesKeepProvidedMemoryCopiesDoNotShareItAndTheLastOwnerReleasesIt)
{
    // The vector owns the pixels and the keeper's deleter only raises a flag, so nothing is freed
    // twice. Both are declared before the surfaces because the deleter and the surfaces refer to
    // them until the end of the test.
    std::vector<Pixel> memory(4 * 3);
    bool released = false;
    std::shared_ptr<void> keeper(memory.data(), [&](void*) { released = true; });

    Surface provided = Surface::overMemory(4, 3, memory.data(), std::move(keeper), makePixel(1, 2, 3));
    // Index 11 is the last of the 4 * 3 pixels, so the fill has to reach the end of the memory.
    EXPECT_EQ(memory[11], makePixel(1, 2, 3)) << "filled in place";

    Surface copy = provided;
    copy.setPixel(0, 0, makePixel(9, 9, 9));
    EXPECT_NE(copy.data(), memory.data());
    EXPECT_EQ(memory[0], makePixel(1, 2, 3)) << "a copy is its own";

    // A move hands over the same address and the keeper with it, so nothing is released yet and
    // the source is left empty.
    Surface moved = std::move(provided);
    EXPECT_EQ(moved.data(), memory.data());
    EXPECT_TRUE(provided.isEmpty());
    EXPECT_FALSE(released);

    moved = copy; // the provided memory has no owner left
    EXPECT_TRUE(released);
    EXPECT_EQ(moved, copy);
}

// Rectangles are x, y, width, height. `from` is in source coordinates, `to` and `touched` in
// target coordinates, and `touched` is both the area that may change and the value copyFrom must
// return.
struct CopyCase {
    const char* what;
    Rect from;
    Point to;
    Rect touched;
};

class SurfaceCopy : public testing::TestWithParam<CopyCase> { };

// Every source pixel is different, so a pixel copied from the wrong place shows. Each lands
// where it would have gone had the source been larger: source (x, y) at to + (x, y) - from.
TEST_P(SurfaceCopy, ClipsToBothSurfacesAndKeepsEachPixelsPlace)
{
    const CopyCase& c = GetParam();
    Surface source(10, 10);
    // The added 1 and the fixed blue of 200 keep each source pixel different from the black
    // background, so a pixel that was never copied cannot look right.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            source.setPixel(x, y, makePixel(std::uint8_t(x + 1), std::uint8_t(y + 1), 200));
    const Pixel background = makePixel(0, 0, 0);
    Surface target(20, 20, background);
    EXPECT_EQ(target.copyFrom(source, c.from, c.to), c.touched) << c.what;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = c.touched.contains({ x, y });
            // Undoes the copy's offset: with from (-5, -5) and to (0, 0), target (5, 5) came from
            // source (0, 0). The source is read only inside `touched`, since elsewhere the
            // computed position may lie off it.
            const Pixel expected = inside ? source.pixel(x - c.to.x + c.from.x, y - c.to.y + c.from.y) : background;
            ASSERT_EQ(target.pixel(x, y), expected) << c.what << ": at " << x << "," << y;
        }
}

// Clipping shifts the landing place as well as shrinking the size. For from { -3, -2, 8, 8 } at
// (4, 4), source columns 0 to 4 and rows 0 to 5 exist, so 5 by 6 pixels land at (4 + 3, 4 + 2) =
// (7, 6). A copy that misses altogether is expected to return the all-zero rectangle.
INSTANTIATE_TEST_SUITE_P(Cases, SurfaceCopy,
    testing::Values(CopyCase { "inside", { 0, 0, 10, 10 }, { 5, 5 }, { 5, 5, 10, 10 } },
        CopyCase { "a part of the source", { 3, 4, 5, 2 }, { 1, 1 }, { 1, 1, 5, 2 } },
        CopyCase { "past the right and bottom edges", { 0, 0, 10, 10 }, { 15, 17 }, { 15, 17, 5, 3 } },
        CopyCase { "above and left of the target", { 0, 0, 10, 10 }, { -4, -6 }, { 0, 0, 6, 4 } },
        // The source's (0, 0) is 5 pixels in from `to`, as in BitBlt.
        CopyCase { "a source rectangle larger than the source", { -5, -5, 30, 30 }, { 0, 0 }, { 5, 5, 10, 10 } },
        CopyCase { "a source rectangle sticking out left and above", { -3, -2, 8, 8 }, { 4, 4 }, { 7, 6, 5, 6 } },
        CopyCase { "sticking out of the source and off the target", { -5, -5, 30, 30 }, { -7, -8 }, { 0, 0, 8, 7 } },
        CopyCase { "wholly outside", { 0, 0, 10, 10 }, { 25, 0 }, { 0, 0, 0, 0 } }),
    [](const testing::TestParamInfo<CopyCase>& testCase) { return testing_support::caseName(testCase.param.what); });

// The tent filter worked out the plain way, one channel and one output pixel at a time in
// floating point: the pictures' pixels as they have always been scaled.
Surface scaledOneChannelAtATime(const Surface& source, Size size)
{
    // The run of neighbouring source pixels that feeds one output pixel: weights[k] belongs to
    // source index first + k.
    struct Tap {
        int first = 0;
        std::vector<float> weights;
    };
    // Works out the taps for one axis. For 4 pixels down to 2, scale and radius are 2 and output 0
    // has its centre at 0.5; source pixels 0, 1 and 2 weigh 0.75, 0.75 and 0.25, which are then
    // divided by their total of 1.75.
    auto taps = [](int sourceLength, int targetLength) {
        std::vector<Tap> result(static_cast<std::size_t>(targetLength));
        const double scale = double(sourceLength) / double(targetLength);
        // Shrinking widens the tent so that no source pixel is skipped; enlarging keeps it at 1,
        // which blends the nearest neighbours linearly.
        const double radius = std::max(scale, 1.0);
        for (int i = 0; i < targetLength; ++i) {
            // Maps the middle of the output pixel, not its left edge, into the source; without the
            // two halves the picture would shift.
            const double centre = (i + 0.5) * scale - 0.5;
            Tap& tap = result[std::size_t(i)];
            // Adding 1 to the floor here, and taking 1 from the ceiling below, leaves out pixels
            // exactly one radius away, whose weight would be zero. The clamps drop taps beyond the
            // picture's edges.
            tap.first = std::max(0, int(std::floor(centre - radius)) + 1);
            const int last = std::min(sourceLength - 1, int(std::ceil(centre + radius)) - 1);
            double total = 0;
            for (int s = tap.first; s <= last; ++s) {
                const double w = std::max(0.0, 1.0 - std::abs(s - centre) / radius);
                tap.weights.push_back(float(w));
                total += w;
            }
            // Keeps the division below from meeting a zero total by giving the nearest source
            // pixel the full weight.
            if (total <= 0) {
                tap.first = std::clamp(int(std::lround(centre)), 0, sourceLength - 1);
                tap.weights.assign(1, 1.0f);
                total = 1;
            }
            // Makes the weights add up to 1, so an edge pixel whose tent was cut off is not
            // darkened.
            for (float& w : tap.weights)
                w = float(w / total);
        }
        return result;
    };
    const auto across = taps(source.width(), size.width);
    const auto down = taps(source.height(), size.height);
    // Adding 0.5 before the cut to int rounds to nearest, so 127.5 becomes 128; the clamp catches
    // sums that float error pushes outside a byte.
    auto channel = [](float v) { return std::uint8_t(std::clamp(int(v + 0.5f), 0, 255)); };
    Surface result(size.width, size.height);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            float sums[4] = {};
            const Tap& vertical = down[std::size_t(y)];
            for (std::size_t j = 0; j < vertical.weights.size(); ++j) {
                const Tap& horizontal = across[std::size_t(x)];
                // Each source row is summed across first and weighted down afterwards, with no
                // rounding to bytes in between. Float sums depend on their order, and the test
                // compares pixels exactly, so regrouping these loops can change the expected
                // values.
                float row[4] = {};
                for (std::size_t k = 0; k < horizontal.weights.size(); ++k) {
                    const Pixel p = source.pixel(horizontal.first + int(k), vertical.first + int(j));
                    const float w = horizontal.weights[k];
                    row[0] += w * float(alphaOf(p));
                    row[1] += w * float(redOf(p));
                    row[2] += w * float(greenOf(p));
                    row[3] += w * float(blueOf(p));
                }
                for (int c = 0; c < 4; ++c)
                    sums[c] += vertical.weights[j] * row[c];
            }
            // The sums are held as alpha, red, green, blue, while makePixel takes alpha last.
            result.setPixel(x, y, makePixel(channel(sums[1]), channel(sums[2]), channel(sums[3]), channel(sums[0])));
        }
    return result;
}

struct ScaleCase {
    const char* what;
    Size from;
    Size to;
};

class ScaledSurface : public testing::TestWithParam<ScaleCase> { };

// Noise in every channel, alpha included, so a channel summed with another's weights or in
// another order shows as a pixel one off.
TEST_P(ScaledSurface, GivesThePixelsOfTheFilterWorkedOutOneChannelAtATime)
{
    const ScaleCase& c = GetParam();
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    Surface source(c.from.width, c.from.height);
    for (int y = 0; y < c.from.height; ++y)
        for (int x = 0; x < c.from.width; ++x)
            source.setPixel(x, y, Pixel(random()));
    const Surface expected = scaledOneChannelAtATime(source, c.to);
    const Surface actual = scaled(source, c.to);
    // Has to stop the test on a mismatch, because the loops below read `actual` at positions taken
    // from the requested size.
    ASSERT_EQ(actual.size(), c.to) << c.what;
    for (int y = 0; y < c.to.height; ++y)
        for (int x = 0; x < c.to.width; ++x)
            ASSERT_EQ(actual.pixel(x, y), expected.pixel(x, y)) << c.what << ": at " << x << "," << y;
}

// The mixed case needs a radius of its own on each axis: 20 to 70 keeps it at 1, while 80 to 11
// widens it to about 7.3. From one pixel, each output has a single tap whose weight becomes 1.
INSTANTIATE_TEST_SUITE_P(Cases, ScaledSurface,
    testing::Values(ScaleCase { "a portrait picture down to the saver's size", { 640, 922 }, { 213, 307 } },
        ScaleCase { "down by a little", { 97, 61 }, { 90, 55 } },
        ScaleCase { "up", { 13, 9 }, { 50, 31 } },
        ScaleCase { "up across, down the other way", { 20, 80 }, { 70, 11 } },
        ScaleCase { "to one pixel", { 33, 17 }, { 1, 1 } },
        ScaleCase { "from one pixel", { 1, 1 }, { 6, 4 } }),
    [](const testing::TestParamInfo<ScaleCase>& testCase) { return testing_support::caseName(testCase.param.what); });

} // namespace
} // namespace ondessa::graphics
