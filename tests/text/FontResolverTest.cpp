/*
 * Checks which font file a font description resolves to. A table of family name, weight and slant
 * runs through one parameterised test, which compares just the file name of the resolved path, so
 * the folder the fonts are installed in does not matter. A separate test asks for a family nobody
 * has and is content with whatever file comes back, as long as it exists.
 */
#include "platform/text/FontResolver.h"

#include "tests/support/TestCaseName.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>

using ondessa::platform::FontDescription;
using ondessa::platform::text::FontResolver;

namespace {

using ondessa::testing_support::caseName;

struct ResolveCase {
    const char* name;
    int weight;
    bool italic;
    const char* expectedFile;
};

void PrintTo(const ResolveCase& c, std::ostream* out) { *out << c.name << (c.italic ? " italic " : " ") << c.weight; }

class FontResolution : public testing::TestWithParam<ResolveCase> { };

TEST_P(FontResolution, PicksTheMetricCompatibleFace)
{
    const ResolveCase& c = GetParam();
    FontResolver resolver;
    FontDescription font;
    font.name = c.name;
    font.weight = c.weight;
    font.italic = c.italic;
    const auto resolved = resolver.resolve(font);
    ASSERT_TRUE(resolved) << resolved.error().message;
    EXPECT_EQ(std::filesystem::path(resolved.value().path).filename(), c.expectedFile);
    // The expected file already carries the weight and the slant, so neither may be asked for
    // again as a drawn effect.
    EXPECT_FALSE(resolved.value().syntheticBold);
    EXPECT_FALSE(resolved.value().syntheticItalic);
}

// Test names join file and family, so "Arial" at 400 runs as
// LiberationSans_Regular_ttf_from_Arial. They must stay unique within the suite.
INSTANTIATE_TEST_SUITE_P(Table, FontResolution,
    testing::Values(ResolveCase { "Arial", 400, false, "LiberationSans-Regular.ttf" },
        ResolveCase { "arial", 400, true, "LiberationSans-Italic.ttf" },
        ResolveCase { "Arial", 700, false, "LiberationSans-Bold.ttf" },
        ResolveCase { "Arial", 700, true, "LiberationSans-BoldItalic.ttf" },
        ResolveCase { "MS Sans Serif", 400, false, "LiberationSans-Regular.ttf" },
        ResolveCase { "", 400, false, "LiberationSans-Regular.ttf" },
        ResolveCase { "Times New Roman", 400, false, "LiberationSerif-Regular.ttf" }),
    [](const auto& test) { return caseName(test.param.expectedFile) + "_from_" + caseName(test.param.name); });

TEST(FontResolver, UnknownFamilyStillResolvesToSomeFont)
{
    FontResolver resolver;
    FontDescription font;
    // The two last bytes can never occur in UTF-8, so the lookup also meets a name it cannot
    // decode.
    font.name = "No Such Family \xFF\xFE";
    const auto resolved = resolver.resolve(font);
    ASSERT_TRUE(resolved);
    EXPECT_TRUE(std::filesystem::exists(resolved.value().path));
}

} // namespace
