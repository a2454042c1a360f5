// The Wayland test harness on sway alone, before any program runs under it: the outputs show
// the backgrounds the tests compare against, a second output appears where it is configured,
// and the virtual pointer puts sway's cursor exactly where a test asks, across outputs; a sway
// nested in another really loses an output when its window closes.

#include <gtest/gtest.h>

#include "tests/e2e/program/MonitorArea.h"
#include "tests/e2e/wayland/WaylandTestSession.h"

#include <array>
#include <vector>

namespace {

using namespace ondessa::e2e;

const HeadlessOutput kFirst { "HEADLESS-1", 0, 0, 1024, 768, 0xC8F064 };
const HeadlessOutput kSecond { "HEADLESS-2", 1024, 0, 640, 480, 0x3060C0 };
// Where the default cursor's first visible pixel lies from its hot spot.
constexpr int kCursorOffset = -2;
constexpr int kCursorSize = 24;

// The outputs as sway reports them are `expected`, in that order, each at its configured place.
void expectOutputsAre(const std::vector<HeadlessOutput>& reported, const std::vector<HeadlessOutput>& expected)
{
    ASSERT_EQ(reported.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(reported[index].name, expected[index].name);
        EXPECT_EQ((std::array { reported[index].x, reported[index].y, reported[index].width, reported[index].height }),
            (std::array { expected[index].x, expected[index].y, expected[index].width, expected[index].height }));
    }
}

[[maybe_unused]] const auto* const kSession = ::testing::AddGlobalTestEnvironment(new WaylandTestSession({ .outputs = { kFirst, kSecond } }));

class WaylandHarnessTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session().failure().empty()) << session().failure(); }

    static WaylandTestSession& session() { return WaylandTestSession::current(); }
    static HeadlessCompositor& sway() { return session().compositor(); }

    // The box of what is not background on `output`: the cursor, if it is there.
    static PixelBox foreground(const HeadlessOutput& output)
    {
        return boxOfPixelsOtherThan(session().screenshot(output), output.background);
    }

    static void expectCursorAt(const HeadlessOutput& output, int x, int y)
    {
        const PixelBox box = foreground(output);
        EXPECT_EQ((std::array { box.left, box.top }), (std::array { x + kCursorOffset, y + kCursorOffset }))
            << "the cursor is not at " << x << "," << y << " of " << output.name;
        EXPECT_LE(box.right - box.left, kCursorSize);
        EXPECT_LE(box.bottom - box.top, kCursorSize);
    }

};

TEST_F(WaylandHarnessTest, OutputsAreWhereConfigured)
{
    const auto outputs = sway().outputs();
    ASSERT_TRUE(outputs) << outputs.error().message;
    expectOutputsAre(outputs.value(), { kFirst, kSecond });
}

// Each output shows its background and nothing else but the cursor, which is where the pointer
// was put; the workspace under the pointer takes the focus.
TEST_F(WaylandHarnessTest, PointerGoesWhereAskedOnEitherOutput)
{
    struct Case {
        const HeadlessOutput& output;
        const HeadlessOutput& other;
        int x, y; // on `output`
    };
    for (const Case& at : { Case { kFirst, kSecond, 100, 100 }, Case { kSecond, kFirst, 76, 50 },
             Case { kFirst, kSecond, 1000, 700 } }) {
        SCOPED_TRACE(at.output.name + " " + std::to_string(at.x) + "," + std::to_string(at.y));
        ASSERT_TRUE(session().pointTo(at.output, at.x, at.y));
        expectCursorAt(at.output, at.x, at.y);
        EXPECT_TRUE(foreground(at.other).isEmpty()) << at.other.name << " shows more than its background";
        const auto outputs = sway().outputs();
        ASSERT_TRUE(outputs) << outputs.error().message;
        for (const HeadlessOutput& output : outputs.value())
            EXPECT_EQ(output.focused, output.name == at.output.name) << output.name;
    }
}

TEST_F(WaylandHarnessTest, PointerMovesByExactDistances)
{
    ASSERT_TRUE(session().pointTo(kFirst, 300, 300));
    struct Step {
        double dx, dy;
        int x, y; // where the pointer is after it
    };
    for (const Step& step : { Step { 2, 0, 302, 300 }, Step { 0, -3, 302, 297 }, Step { -45, 17, 257, 314 } }) {
        SCOPED_TRACE("after a move by " + std::to_string(step.dx) + "," + std::to_string(step.dy));
        ASSERT_TRUE(session().pointer().moveBy(step.dx, step.dy));
        expectCursorAt(kFirst, step.x, step.y);
    }
}

// The nested sway the output-removal tests run on: its outputs are where configured and show
// their backgrounds (the cursor over them is the outer sway's, never in a screenshot), and
// closing the first one's window in the outer sway takes that output away while the other
// stays and still shows its background.
TEST(WaylandNestedHarnessTest, ClosingAnOutputsWindowRemovesTheOutputAndLeavesTheOther)
{
    const HeadlessOutput first { "WL-1", 0, 0, 800, 600, 0xC8F064 };
    const HeadlessOutput second { "WL-2", 800, 0, 640, 480, 0x3060C0 };
    auto started = HeadlessCompositor::start({ .kind = CompositorOptions::Kind::NestedSway, .outputs = { first, second } });
    ASSERT_TRUE(started) << started.error().message;
    HeadlessCompositor& sway = *started.value();
    const auto created = sway.createOutput();
    ASSERT_TRUE(created) << created.error().message;
    EXPECT_EQ(created.value(), second.name);
    const auto before = sway.outputs();
    ASSERT_TRUE(before) << before.error().message;
    expectOutputsAre(before.value(), { first, second });

    auto pointer = VirtualPointer::connect(sway.socketPath());
    ASSERT_TRUE(pointer) << pointer.error().message;
    ASSERT_TRUE(pointer.value()->moveTo(second.x + 100, 100, second.x + second.width, second.height));
    const auto pointedAt = sway.screenshot(second.name);
    ASSERT_TRUE(pointedAt) << pointedAt.error().message;
    EXPECT_TRUE(boxOfPixelsOtherThan(pointedAt.value(), second.background).isEmpty()) << "the cursor shows";
    const auto focused = sway.outputs();
    ASSERT_TRUE(focused) << focused.error().message;
    EXPECT_TRUE(focused.value().back().focused) << "the pointer did not reach " << second.name;

    const auto removed = sway.removeOutput(first.name);
    ASSERT_TRUE(removed) << removed.error().message;
    const auto after = sway.outputs();
    ASSERT_TRUE(after) << after.error().message;
    ASSERT_EQ(after.value().size(), 1u);
    EXPECT_EQ(after.value().front().name, second.name);
    const auto shot = sway.screenshot(second.name);
    ASSERT_TRUE(shot) << shot.error().message;
    EXPECT_TRUE(areaIs(shot.value(), { 0, 0, second.width, second.height }, second.background));
    EXPECT_FALSE(sway.screenshot(first.name)) << "grim still reads the removed output";
}

} // namespace
