// Laying the dialog's background tiles: grid size, order, places and rounding.

#include "ProgramHarness.h"

#include "config/frmConfig.h"
#include "tests/support/TestCaseName.h"

#include <gtest/gtest.h>

#include <vector>

namespace ondessa {
namespace {

// Checks how TileBitmap covers a form with copies of a picture. tile() hands it a RecordingForm
// and a TileBox in place of real controls and returns the PaintPicture calls in order, so the
// tests compare plain numbers and nothing is drawn. The non-empty grids agree with form size
// divided by tile size, without remainder, plus two: 5010 by 1995 over 885 by 1200 gives 7 columns
// and 3 rows.
struct Paint {
    float x, y, width, height;
    bool operator==(const Paint&) const = default;
};

// Stand-ins that offer exactly the members the tiling uses.
struct RecordingForm {
    float width, height;
    std::vector<Paint> paints;
    float Width() const { return width; }
    float Height() const { return height; }
    void PaintPicture(const graphics::Picture&, float x, float y, float w, float h) { paints.push_back({ x, y, w, h }); }
};

struct TileBox {
    float width, height;
    bool autoSize = false;
    graphics::Picture picture;
    void setAutoSize(bool on) { autoSize = on; }
    float Width() const { return width; }
    float Height() const { return height; }
    const graphics::Picture& Picture() const { return picture; }
};

class TileBitmapTest : public testing::Test {
protected:
    std::vector<Paint> tile(float formWidth, float formHeight, float tileWidth, float tileHeight)
    {
        RecordingForm form { formWidth, formHeight, {} };
        TileBox box { tileWidth, tileHeight };
        dialog().TileBitmap(form, box);
        // The box starts with this off, so it can only be TileBitmap that switched it on.
        EXPECT_TRUE(box.autoSize);
        return form.paints;
    }
    frmConfig& dialog() { return program.runtime.defaultInstance<frmConfig>(); }

    ProgramHarness program { "/C" };
};

TEST_F(TileBitmapTest, TheDialogSizeGetsSevenColumnsOfThreeInColumnOrder)
{
    const auto paints = tile(5010, 1995, 885, 1200);
    ASSERT_EQ(paints.size(), 21u);
    const float xs[] = { 0, 885, 1770, 2655, 3540, 4425, 5310 };
    const float ys[] = { 0, 1200, 2400 };
    std::size_t i = 0;
    for (float x : xs)
        for (float y : ys)
            EXPECT_EQ(paints[i++], (Paint { x, y, 885, 1200 }));
}

struct GridCase {
    const char* what;
    float formWidth, formHeight, tileWidth, tileHeight;
    std::size_t columns, rows;
};

class TileGrid : public TileBitmapTest, public testing::WithParamInterface<GridCase> { };

TEST_P(TileGrid, HasTheExpectedColumnsAndRows)
{
    const GridCase& c = GetParam();
    const auto paints = tile(c.formWidth, c.formHeight, c.tileWidth, c.tileHeight);
    EXPECT_EQ(paints.size(), c.columns * c.rows) << c.what;
    // An empty grid has no last tile, and columns - 1 would wrap round for an unsigned zero.
    if (!paints.empty()) {
        // Rounding affects the count, not the place: a width of 884.5 counts as 884, which gives
        // 3536 / 884 + 2 = 6 columns, yet the last tile stands at 5 * 884.5 = 4422.5.
        EXPECT_EQ(paints.back().x, float(c.columns - 1) * c.tileWidth) << c.what;
        EXPECT_EQ(paints.back().y, float(c.rows - 1) * c.tileHeight) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TileGrid,
    testing::Values(GridCase { "exactly four tiles wide: two spare columns", 3540, 1200, 885, 1200, 6, 3 },
        GridCase { "a tile larger than the form", 500, 400, 885, 1200, 2, 2 },
        GridCase { "884.5 rounds down to the even 884", 3536, 100, 884.5f, 1200, 6, 2 },
        GridCase { "885.5 rounds up to the even 886", 3540, 100, 885.5f, 1200, 5, 2 },
        GridCase { "a tile that rounds to nothing lays nothing", 5010, 1995, 0.4f, 1200, 0, 0 },
        GridCase { "a tile of no height lays nothing", 5010, 1995, 885, 0, 0, 0 }),
    [](const auto& testCase) { return testing_support::caseName(testCase.param.what); });

TEST_F(TileBitmapTest, RepaintingPaintsTheSameTiles)
{
    EXPECT_EQ(tile(5010, 1995, 885, 1200), tile(5010, 1995, 885, 1200));
}

TEST_F(TileBitmapTest, AGridBeyondSixteenBitsIsTheRuntimesOverflowError)
{
    // 40000 / 1 + 2 columns exceed 32767, the largest signed 16-bit value, so the call throws
    // instead of returning a list.
    EXPECT_THROW(tile(40000, 10, 1, 1000), forms::RuntimeError);
}

} // namespace
} // namespace ondessa
