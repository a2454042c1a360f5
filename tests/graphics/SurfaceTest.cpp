// Surfaces over memory a backend provides, and the clipping every drawing call relies on.

#include "platform/graphics/Surface.h"
#include "tests/support/TestCaseName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace ondessa::graphics {
namespace {

TEST(SurfaceMemory, MovesKeepProvidedMemoryCopiesDoNotShareItAndTheLastOwnerReleasesIt)
{
    std::vector<Pixel> memory(4 * 3);
    bool released = false;
    std::shared_ptr<void> keeper(memory.data(), [&](void*) { released = true; });

    Surface provided = Surface::overMemory(4, 3, memory.data(), std::move(keeper), makePixel(1, 2, 3));
    EXPECT_EQ(memory[11], makePixel(1, 2, 3)) << "filled in place";

    Surface copy = provided;
    copy.setPixel(0, 0, makePixel(9, 9, 9));
    EXPECT_NE(copy.data(), memory.data());
    EXPECT_EQ(memory[0], makePixel(1, 2, 3)) << "a copy is its own";

    Surface moved = std::move(provided);
    EXPECT_EQ(moved.data(), memory.data());
    EXPECT_TRUE(provided.isEmpty());
    EXPECT_FALSE(released);

    moved = copy; // the provided memory has no owner left
    EXPECT_TRUE(released);
    EXPECT_EQ(moved, copy);
}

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
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            source.setPixel(x, y, makePixel(std::uint8_t(x + 1), std::uint8_t(y + 1), 200));
    const Pixel background = makePixel(0, 0, 0);
    Surface target(20, 20, background);
    EXPECT_EQ(target.copyFrom(source, c.from, c.to), c.touched) << c.what;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = c.touched.contains({ x, y });
            const Pixel expected = inside ? source.pixel(x - c.to.x + c.from.x, y - c.to.y + c.from.y) : background;
            ASSERT_EQ(target.pixel(x, y), expected) << c.what << ": at " << x << "," << y;
        }
}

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

} // namespace
} // namespace ondessa::graphics
