// The Wayland test harness on sway alone, before any program runs under it: the outputs show
// the backgrounds the tests compare against, a second output appears where it is configured,
// and the virtual pointer puts sway's cursor exactly where a test asks, across outputs.

#include <gtest/gtest.h>

#include "tests/e2e/program/MonitorArea.h"
#include "tests/e2e/wayland/SwayCompositor.h"
#include "tests/e2e/wayland/VirtualPointer.h"

#include <array>

namespace {

using namespace ondessa::e2e;

const SwayOutput kFirst { "HEADLESS-1", 0, 0, 1024, 768, 0xC8F064 };
const SwayOutput kSecond { "HEADLESS-2", 1024, 0, 640, 480, 0x3060C0 };
constexpr int kLayoutWidth = 1024 + 640;
constexpr int kLayoutHeight = 768;
// Where the default cursor's first visible pixel lies from its hot spot.
constexpr int kCursorOffset = -2;
constexpr int kCursorSize = 24;

class WaylandHarnessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto sway = SwayCompositor::start({ { kFirst, kSecond } });
        if (!sway) {
            s_failure = sway.error().message;
            return;
        }
        s_sway = std::move(sway).value();
        auto pointer = VirtualPointer::connect(s_sway->socketPath());
        if (!pointer) {
            s_failure = pointer.error().message;
            return;
        }
        s_pointer = std::move(pointer).value();
        auto second = s_sway->createOutput();
        if (!second)
            s_failure = second.error().message;
    }

    static void TearDownTestSuite()
    {
        s_pointer.reset();
        s_sway.reset();
    }

    void SetUp() override { ASSERT_TRUE(s_failure.empty()) << s_failure; }

    static SwayCompositor& sway() { return *s_sway; }
    static VirtualPointer& pointer() { return *s_pointer; }

    // The box of what is not background on `output`: the cursor, if it is there.
    static PixelBox foreground(const SwayOutput& output)
    {
        auto shot = sway().screenshot(output.name);
        if (!shot) {
            ADD_FAILURE() << shot.error().message;
            return {};
        }
        EXPECT_EQ(shot.value().width, output.width);
        EXPECT_EQ(shot.value().height, output.height);
        return boxOfPixelsOtherThan(shot.value(), output.background);
    }

    static void expectCursorAt(const SwayOutput& output, int x, int y)
    {
        const PixelBox box = foreground(output);
        EXPECT_EQ((std::array { box.left, box.top }), (std::array { x + kCursorOffset, y + kCursorOffset }))
            << "the cursor is not at " << x << "," << y << " of " << output.name;
        EXPECT_LE(box.right - box.left, kCursorSize);
        EXPECT_LE(box.bottom - box.top, kCursorSize);
    }

    static inline std::unique_ptr<SwayCompositor> s_sway;
    static inline std::unique_ptr<VirtualPointer> s_pointer;
    static inline std::string s_failure;
};

TEST_F(WaylandHarnessTest, OutputsAreWhereConfigured)
{
    const auto outputs = sway().outputs();
    ASSERT_TRUE(outputs) << outputs.error().message;
    ASSERT_EQ(outputs.value().size(), 2u);
    for (std::size_t index = 0; index < 2; ++index) {
        const SwayOutput& expected = index == 0 ? kFirst : kSecond;
        const SwayOutput& reported = outputs.value()[index];
        EXPECT_EQ(reported.name, expected.name);
        EXPECT_EQ((std::array { reported.x, reported.y, reported.width, reported.height }),
            (std::array { expected.x, expected.y, expected.width, expected.height }));
    }
}

// Each output shows its background and nothing else but the cursor, which is where the pointer
// was put; the workspace under the pointer takes the focus.
TEST_F(WaylandHarnessTest, PointerGoesWhereAskedOnEitherOutput)
{
    struct Case {
        const SwayOutput& output;
        const SwayOutput& other;
        int x, y; // on `output`
    };
    for (const Case& at : { Case { kFirst, kSecond, 100, 100 }, Case { kSecond, kFirst, 76, 50 },
             Case { kFirst, kSecond, 1000, 700 } }) {
        SCOPED_TRACE(at.output.name + " " + std::to_string(at.x) + "," + std::to_string(at.y));
        ASSERT_TRUE(pointer().moveTo(at.output.x + at.x, at.output.y + at.y, kLayoutWidth, kLayoutHeight));
        expectCursorAt(at.output, at.x, at.y);
        EXPECT_TRUE(foreground(at.other).isEmpty()) << at.other.name << " shows more than its background";
        const auto outputs = sway().outputs();
        ASSERT_TRUE(outputs) << outputs.error().message;
        for (const SwayOutput& output : outputs.value())
            EXPECT_EQ(output.focused, output.name == at.output.name) << output.name;
    }
}

TEST_F(WaylandHarnessTest, PointerMovesByExactDistances)
{
    ASSERT_TRUE(pointer().moveTo(300, 300, kLayoutWidth, kLayoutHeight));
    struct Step {
        double dx, dy;
        int x, y; // where the pointer is after it
    };
    for (const Step& step : { Step { 2, 0, 302, 300 }, Step { 0, -3, 302, 297 }, Step { -45, 17, 257, 314 } }) {
        SCOPED_TRACE("after a move by " + std::to_string(step.dx) + "," + std::to_string(step.dy));
        ASSERT_TRUE(pointer().moveBy(step.dx, step.dy));
        expectCursorAt(kFirst, step.x, step.y);
    }
}

} // namespace
