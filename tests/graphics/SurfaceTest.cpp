// Surfaces over memory a backend provides, and the clipping every drawing call relies on.

#include "platform/graphics/Surface.h"

#include <gtest/gtest.h>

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

TEST_P(SurfaceCopy, ClipsToBothSurfaces)
{
    const CopyCase& c = GetParam();
    Surface source(10, 10, makePixel(255, 0, 0));
    Surface target(20, 20, makePixel(0, 0, 0));
    EXPECT_EQ(target.copyFrom(source, c.from, c.to), c.touched) << c.what;
    int red = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            red += target.pixel(x, y) == makePixel(255, 0, 0);
    EXPECT_EQ(red, c.touched.width * c.touched.height) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, SurfaceCopy,
    testing::Values(CopyCase { "inside", { 0, 0, 10, 10 }, { 5, 5 }, { 5, 5, 10, 10 } },
        CopyCase { "past the right and bottom edges", { 0, 0, 10, 10 }, { 15, 17 }, { 15, 17, 5, 3 } },
        CopyCase { "above and left of the target", { 0, 0, 10, 10 }, { -4, -6 }, { 0, 0, 6, 4 } },
        CopyCase { "a source rectangle larger than the source: each pixel keeps its place", { -5, -5, 30, 30 }, { 0, 0 }, { 5, 5, 10, 10 } },
        CopyCase { "wholly outside", { 0, 0, 10, 10 }, { 25, 0 }, { 0, 0, 0, 0 } }));

} // namespace
} // namespace ondessa::graphics
