// The real program (vantor1) under a private headless sway with two outputs of different sizes
// and colours, driven and observed from outside as a user would: what "/s" shows on each
// output, what ends it and what does not, a second saver, and a compositor without layer-shell.

#include <gtest/gtest.h>

#include "tests/e2e/program/MonitorArea.h"
#include "tests/e2e/program/ScreenReads.h"
#include "tests/e2e/wayland/CompositorFiles.h"
#include "tests/e2e/wayland/PngImage.h"
#include "tests/e2e/wayland/WaylandTestSession.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using namespace ondessa::e2e;
using namespace std::chrono_literals;

constexpr const char* kProgram = ONDESSA_VANTOR1_PATH;
constexpr bool kProgramHasWayland = ONDESSA_VANTOR1_HAS_WAYLAND;

const HeadlessOutput kFirst { "HEADLESS-1", 0, 0, 1024, 768, 0xC8F064 };
const HeadlessOutput kSecond { "HEADLESS-2", 1024, 0, 640, 480, 0x3060C0 };
constexpr int kCursorSize = 24;

// No sway at all where every test skips.
[[maybe_unused]] const auto* const kSession = kProgramHasWayland
    ? ::testing::AddGlobalTestEnvironment(new WaylandTestSession({ .outputs = { kFirst, kSecond } }))
    : nullptr;

class WaylandSaverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kProgramHasWayland)
            GTEST_SKIP() << "vantor1 was built without the Wayland backend";
        ASSERT_TRUE(session().failure().empty()) << session().failure();
    }

    void TearDown() override
    {
        m_program.reset(); // a saver a failed check left running
        for (const HeadlessOutput& output : { kFirst, kSecond })
            EXPECT_TRUE(waitUntil([&] { return showsItsDesktop(output); }, 5s)) << output.name << " still shows the saver";
    }

    static WaylandTestSession& session() { return WaylandTestSession::current(); }
    static HeadlessCompositor& sway() { return session().compositor(); }
    static VirtualPointer& pointer() { return session().pointer(); }
    ProgramProcess& program() { return *m_program; }

    // The program as the test account on this sway, its stderr kept for `errorLines`.
    ProgramProcess startProgram(const std::string& argument)
    {
        const std::string program = sway().runnable(kProgram);
        if (program.empty())
            ADD_FAILURE() << "the test account cannot run " << kProgram << ", nor a copy of it";
        ProgramLaunch launch = sway().clientLaunch(program, { argument });
        launch.errorPath = sway().runtimeDirectory() + "/program-" + std::to_string(++m_starts) + ".err";
        m_errorPath = launch.errorPath;
        auto started = ProgramProcess::start(launch);
        if (!started) {
            ADD_FAILURE() << started.error().message;
            std::abort();
        }
        return std::move(started).value();
    }

    // With the pointer resting at x, y of `output` (sway draws it there), starts the saver and
    // returns once every output shows its desktop through the glass.
    void startSaver(const HeadlessOutput& output, int x, int y)
    {
        ASSERT_TRUE(session().pointTo(output, x, y));
        m_program.emplace(startProgram("/s"));
        for (const HeadlessOutput& each : { kFirst, kSecond }) {
            ASSERT_TRUE(waitUntil([&] { return !program().running() || tintedAtTheCorners(each); }, 10s))
                << each.name << " does not show its tinted desktop";
            ASSERT_TRUE(program().running()) << "the saver ended: " << errorText();
        }
    }

    ScreenImage screenshot(const HeadlessOutput& output) { return session().screenshot(output); }

    bool tintedAtTheCorners(const HeadlessOutput& output)
    {
        return ondessa::e2e::tintedAtTheCorners(screenshot(output), output.background);
    }

    bool showsOnly(const HeadlessOutput& output, std::uint32_t rgb)
    {
        return areaIs(screenshot(output), { 0, 0, output.width, output.height }, rgb);
    }

    // Its background and at most the cursor, which sway draws once no surface hides it.
    bool showsItsDesktop(const HeadlessOutput& output)
    {
        const PixelBox box = boxOfPixelsOtherThan(screenshot(output), output.background);
        return box.right - box.left <= kCursorSize && box.bottom - box.top <= kCursorSize;
    }

    void expectStillRunning()
    {
        EXPECT_FALSE(program().waitForExit(500ms).has_value()) << "the saver ended: " << errorText();
    }

    // Ends with status 0, its surfaces gone from every output.
    void expectEnds()
    {
        const std::optional<int> status = program().waitForExit(5s);
        ASSERT_TRUE(status.has_value()) << "the saver is still running";
        EXPECT_EQ(*status, 0) << errorText();
        EXPECT_EQ(errorText(), "");
    }

    // After the last move: ends by itself, or runs on until a click ends it.
    void expectEndsOrRunsUntilAClick(bool ends)
    {
        if (!ends) {
            expectStillRunning();
            ASSERT_TRUE(pointer().click());
        }
        expectEnds();
    }

    std::string errorText() { return readFile(m_errorPath); }

    std::optional<ProgramProcess> m_program;
    std::string m_errorPath;
    int m_starts = 0;
};

// The picture appears at the top left of the first output and moves right and down, leaving a
// trail; the cursor is hidden; the second output shows its own desktop through the glass and
// nothing else.
TEST_F(WaylandSaverTest, TintsEveryOutputAndThePictureMovesOnTheFirst)
{
    const int pointerX = 900;
    const int pointerY = 700;
    startSaver(kFirst, pointerX, pointerY);
    const std::uint32_t tint = tinted(kFirst.background);

    const ScreenImage first = screenshot(kFirst);
    const PixelBox start = boxOfPixelsOtherThan(first, tint);
    ASSERT_FALSE(start.isEmpty()) << "no picture on the first output";
    EXPECT_LE(start.left, 6);
    EXPECT_LE(start.top, 6);
    // Sway hides the cursor once it has told the saver's surface the pointer is over it.
    EXPECT_TRUE(waitUntil(
        [&] {
            return areaIs(screenshot(kFirst), { pointerX - kCursorSize, pointerY - kCursorSize, 2 * kCursorSize, 2 * kCursorSize }, tint);
        },
        3s))
        << "the cursor shows over the saver";
    EXPECT_TRUE(showsOnly(kSecond, tinted(kSecond.background))) << "the second output shows more than its tinted desktop";

    PixelBox moved;
    EXPECT_TRUE(waitUntil(
        [&] {
            moved = boxOfPixelsOtherThan(screenshot(kFirst), tint);
            return moved.right >= start.right + 40 && moved.bottom >= start.bottom + 30;
        },
        10s))
        << "the picture did not move: box " << moved.left << "," << moved.top << " - " << moved.right << "," << moved.bottom;
    EXPECT_EQ(moved.left, start.left) << "no trail";
    EXPECT_EQ(moved.top, start.top) << "no trail";
    EXPECT_TRUE(showsOnly(kSecond, tinted(kSecond.background))) << "the picture or its trail reached the second output";

    ASSERT_TRUE(pointer().click());
    expectEnds();
}

struct PointerCase {
    const char* name;
    const HeadlessOutput& output; // where the pointer rests and moves
    double dx, dy; // the last move
    bool ends;
};

class WaylandSaverPointerTest : public WaylandSaverTest, public ::testing::WithParamInterface<PointerCase> { };

// The first move only tells the saver where the pointer is, however far it went; moves of two
// pixels keep it running however far they add up to; a jump of three ends it, on either output.
TEST_P(WaylandSaverPointerTest, TwoPixelMovesKeepItRunningAndAJumpOfThreeEndsIt)
{
    const PointerCase& jump = GetParam();
    startSaver(jump.output, 300, 200);
    ASSERT_TRUE(session().pointTo(jump.output, 150, 120));
    expectStillRunning();
    const double nudges[][2] = { { 2, 0 }, { 0, 2 }, { -2, 0 }, { 0, -2 }, { 2, 2 }, { -2, 2 }, { 2, -2 }, { -2, -2 } };
    for (const auto& nudge : nudges) {
        ASSERT_TRUE(pointer().moveBy(nudge[0], nudge[1]));
        std::this_thread::sleep_for(20ms);
    }
    expectStillRunning();

    ASSERT_TRUE(pointer().moveBy(jump.dx, jump.dy));
    expectEndsOrRunsUntilAClick(jump.ends);
}

INSTANTIATE_TEST_SUITE_P(Jumps, WaylandSaverPointerTest,
    ::testing::Values(PointerCase { "Right3", kFirst, 3, 0, true }, PointerCase { "Down3", kFirst, 0, 3, true },
        PointerCase { "Left3", kFirst, -3, 0, true }, PointerCase { "Up3", kFirst, 0, -3, true },
        PointerCase { "Diagonal2", kFirst, 2, 2, false },
        PointerCase { "SecondOutputFar", kSecond, -40, 25, true }, PointerCase { "SecondOutputUp3", kSecond, 0, -3, true }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct EdgeCase {
    const char* name;
    const HeadlessOutput& output; // where the pointer starts, a motion tells the saver
    int x; // on that output, near the edge between the two
    std::vector<int> steps; // moves along x, one after the other
    bool ends;
};

class WaylandSaverEdgeTest : public WaylandSaverTest, public ::testing::WithParamInterface<EdgeCase> { };

// The two outputs meet at x = 1024 of the layout. Stepping across the edge is measured as any
// other step: two pixels keep the saver running whichever way and however often, three end it.
TEST_P(WaylandSaverEdgeTest, StepsAcrossTheEdgeBetweenOutputsAreMeasuredAsAnyOther)
{
    const EdgeCase& edge = GetParam();
    startSaver(edge.output, 300, 200);
    ASSERT_TRUE(session().pointTo(edge.output, edge.x, 200));
    expectStillRunning();
    for (const int step : edge.steps) {
        ASSERT_TRUE(pointer().moveBy(step, 0));
        std::this_thread::sleep_for(20ms);
    }
    expectEndsOrRunsUntilAClick(edge.ends);
}

INSTANTIATE_TEST_SUITE_P(Edges, WaylandSaverEdgeTest,
    ::testing::Values(EdgeCase { "TwoPixelStepsRightAndBack", kFirst, 1018, { 2, 2, 2, 2, 2, -2, -2, -2, -2, -2, 2, 2, 2 }, false },
        EdgeCase { "TwoPixelStepsLeftAndBack", kSecond, 5, { -2, -2, -2, -2, -2, 2, 2, 2, 2, 2 }, false },
        EdgeCase { "ThreeRightAcrossTheEdge", kFirst, 1022, { 3 }, true },
        EdgeCase { "ThreeLeftAcrossTheEdge", kSecond, 1, { -3 }, true }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Along the left edge the remembered position has x = 0, which means "none": each move there only
// takes a fresh position, so even large steps down the edge keep the saver running.
TEST_F(WaylandSaverTest, FastMovesAlongTheLeftEdgeKeepItRunning)
{
    startSaver(kFirst, 300, 300);
    ASSERT_TRUE(session().pointTo(kFirst, 0, 300));
    for (int step = 0; step < 4; ++step) {
        ASSERT_TRUE(pointer().moveBy(0, 40));
        std::this_thread::sleep_for(20ms);
    }
    expectStillRunning();
    ASSERT_TRUE(pointer().click());
    expectEnds();
}

struct ClickCase {
    const char* name;
    const HeadlessOutput& output;
    std::uint32_t button;
};

class WaylandSaverClickTest : public WaylandSaverTest, public ::testing::WithParamInterface<ClickCase> { };

TEST_P(WaylandSaverClickTest, AnyButtonOnEitherOutputEndsIt)
{
    startSaver(GetParam().output, 200, 150);
    ASSERT_TRUE(pointer().click(GetParam().button));
    expectEnds();
}

INSTANTIATE_TEST_SUITE_P(Buttons, WaylandSaverClickTest,
    ::testing::Values(ClickCase { "Left", kFirst, VirtualPointer::kLeftButton },
        ClickCase { "Right", kFirst, VirtualPointer::kRightButton },
        ClickCase { "Middle", kFirst, VirtualPointer::kMiddleButton },
        ClickCase { "LeftOnTheSecondOutput", kSecond, VirtualPointer::kLeftButton }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

class WaylandSaverKeyTest : public WaylandSaverTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(WaylandSaverKeyTest, AnyKeyEndsIt)
{
    startSaver(kFirst, 500, 400);
    ASSERT_TRUE(sway().pressKey(GetParam()));
    expectEnds();
}

INSTANTIATE_TEST_SUITE_P(Keys, WaylandSaverKeyTest, ::testing::Values("a", "Escape", "Return", "space"),
    [](const auto& testCase) { return std::string(testCase.param); });

TEST_F(WaylandSaverTest, ASecondSaverEndsAtOnceAndTheFirstKeepsRunning)
{
    startSaver(kFirst, 500, 400);
    const std::string firstErrors = m_errorPath;
    ProgramProcess second = startProgram("/s");
    const std::optional<int> status = second.waitForExit(5s);
    ASSERT_TRUE(status.has_value()) << "the second saver is still running";
    EXPECT_EQ(*status, 0) << errorText();
    m_errorPath = firstErrors;

    expectStillRunning();
    EXPECT_TRUE(tintedAtTheCorners(kSecond));
    ASSERT_TRUE(pointer().click());
    expectEnds();
}

// The picture takes 60 steps a second whatever the output's refresh rate, seen from outside:
// it moves 3 pixels right a step, so its right edge in two screenshots a known time apart
// counts the steps between them.
class WaylandSaverPaceTest : public WaylandSaverTest, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override
    {
        WaylandSaverTest::TearDown();
        EXPECT_TRUE(setRefreshRate(60));
    }

    static bool setRefreshRate(int hertz)
    {
        const std::string mode = std::to_string(kFirst.width) + "x" + std::to_string(kFirst.height) + "@" + std::to_string(hertz) + "Hz";
        const auto done = sway().command("output " + std::string(kFirst.name) + " mode --custom " + mode);
        return done && done.value();
    }

    PictureEdge pictureEdge()
    {
        const auto before = std::chrono::steady_clock::now();
        const PixelBox box = boxOfPixelsOtherThan(screenshot(kFirst), tinted(kFirst.background));
        const auto after = std::chrono::steady_clock::now();
        return { box.right, before + (after - before) / 2 };
    }
};

TEST_P(WaylandSaverPaceTest, SixtyStepsASecondAtTheOutputsRefreshRate)
{
    ASSERT_TRUE(setRefreshRate(GetParam()));
    startSaver(kFirst, 900, 700);
    const PictureEdge first = pictureEdge();
    std::this_thread::sleep_for(2s);
    const PictureEdge last = pictureEdge();
    ASSERT_LT(last.right, kFirst.width) << "the picture reached the right edge: the count says nothing";
    // Within a few steps of 60: the machine is shared and each screenshot takes a while.
    EXPECT_GE(stepsPerSecond(first, last), 55);
    EXPECT_LE(stepsPerSecond(first, last), 65);
    ASSERT_TRUE(pointer().click());
    expectEnds();
}

INSTANTIATE_TEST_SUITE_P(Rates, WaylandSaverPaceTest, ::testing::Values(60, 144, 240),
    [](const auto& rate) { return "Hz" + std::to_string(rate.param); });

// Outputs that come and go while the saver runs, on a nested sway of each test's own, where an
// output really goes (its window in the outer sway closed). The second output is the larger, so
// the picture still has room to bounce when the saver moves there.
const HeadlessOutput kNestedFirst { "WL-1", 0, 0, 640, 480, 0xC8F064 };
const HeadlessOutput kNestedSecond { "WL-2", 640, 0, 800, 600, 0x3060C0 };

class WaylandSaverOutputsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kProgramHasWayland)
            GTEST_SKIP() << "vantor1 was built without the Wayland backend";
        auto started = HeadlessCompositor::start({ .kind = CompositorOptions::Kind::NestedSway, .outputs = { kNestedFirst, kNestedSecond } });
        ASSERT_TRUE(started) << started.error().message;
        m_sway = std::move(started).value();
        auto pointer = VirtualPointer::connect(m_sway->socketPath());
        ASSERT_TRUE(pointer) << pointer.error().message;
        m_pointer = std::move(pointer).value();
    }

    void TearDown() override { m_saver.reset(); }

    HeadlessCompositor& sway() { return *m_sway; }

    void startSaver()
    {
        ProgramLaunch launch = sway().clientLaunch(sway().runnable(kProgram), { "/s" });
        launch.errorPath = sway().runtimeDirectory() + "/program.err";
        m_errorPath = launch.errorPath;
        auto started = ProgramProcess::start(launch);
        ASSERT_TRUE(started) << started.error().message;
        m_saver.emplace(std::move(started).value());
    }

    ScreenImage screenshot(const HeadlessOutput& output)
    {
        auto shot = sway().screenshot(output.name);
        if (!shot)
            return {};
        return std::move(shot).value();
    }

    // The bottom corners, where the picture and its trail do not come in the first seconds, show
    // `output`'s own background through the glass.
    bool showsItsTintedDesktop(const HeadlessOutput& output)
    {
        const ScreenImage shot = screenshot(output);
        const std::uint32_t tint = tinted(output.background);
        return shot.width == output.width && shot.at(output.width - 10, output.height - 10) == tint
            && shot.at(10, output.height - 10) == tint;
    }

    static int pixelsOf(const ScreenImage& shot, std::uint32_t rgb)
    {
        int count = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                count += shot.at(x, y) == rgb;
        return count;
    }

    // What is not `output`'s tinted desktop: the picture and its trail.
    PixelBox picture(const HeadlessOutput& output)
    {
        return boxOfPixelsOtherThan(screenshot(output), tinted(output.background));
    }

    ::testing::AssertionResult stillRunning()
    {
        if (const std::optional<int> status = m_saver->waitForExit(1s))
            return ::testing::AssertionFailure() << "the saver ended with status " << *status << ": " << errorText();
        return ::testing::AssertionSuccess();
    }

    // A click ends it with status 0 and nothing on stderr.
    void expectAClickEndsIt()
    {
        ASSERT_TRUE(m_pointer->click());
        const std::optional<int> status = m_saver->waitForExit(5s);
        ASSERT_TRUE(status.has_value()) << "the saver is still running";
        EXPECT_EQ(*status, 0) << errorText();
        EXPECT_EQ(errorText(), "");
    }

    std::string errorText() { return readFile(m_errorPath); }

    std::unique_ptr<HeadlessCompositor> m_sway;
    std::unique_ptr<VirtualPointer> m_pointer;
    std::optional<ProgramProcess> m_saver;
    std::string m_errorPath;
};

// An output that appears while the saver runs is covered with its own tinted desktop; when it
// goes, its cover goes with it, and the saver runs on on the first output, the picture moving.
TEST_F(WaylandSaverOutputsTest, AnOutputAddedWhileItRunsIsCoveredAndOneRemovedIsDropped)
{
    startSaver();
    ASSERT_TRUE(waitUntil([&] { return showsItsTintedDesktop(kNestedFirst); }, 10s)) << "the saver did not show";

    const auto created = sway().createOutput(false);
    ASSERT_TRUE(created) << created.error().message;
    EXPECT_TRUE(waitUntil([&] { return showsItsTintedDesktop(kNestedSecond); }, 10s)) << "the new output stayed uncovered";

    ASSERT_TRUE(sway().removeOutput(kNestedSecond.name));
    ASSERT_TRUE(stillRunning());
    // No cover of the output gone shows up on the first instead.
    EXPECT_TRUE(showsItsTintedDesktop(kNestedFirst));
    const PixelBox before = picture(kNestedFirst);
    EXPECT_TRUE(waitUntil([&] { return picture(kNestedFirst).right > before.right; }, 3s)) << "the picture stopped";
    expectAClickEndsIt();
}

struct RestingPointer {
    const char* name;
    const HeadlessOutput& output;
    int x, y; // on that output
};

class WaylandSaverFirstOutputGoneTest : public WaylandSaverOutputsTest, public ::testing::WithParamInterface<RestingPointer> { };

// The first output goes from under the saver: the saver moves to the other output, which shows
// its own desktop through the glass as its cover did, and the picture bounces there. The pointer
// resting on either output does not end it (on the first, sway puts it on the other as the first
// goes); a click still does.
TEST_P(WaylandSaverFirstOutputGoneTest, TheSaverMovesToTheOtherOutputWithItsDesktop)
{
    const RestingPointer& rest = GetParam();
    ASSERT_TRUE(sway().createOutput());
    ASSERT_TRUE(m_pointer->moveTo(rest.output.x + rest.x, rest.y, kNestedSecond.x + kNestedSecond.width, kNestedSecond.height));
    startSaver();
    for (const HeadlessOutput& output : { kNestedFirst, kNestedSecond })
        ASSERT_TRUE(waitUntil([&] { return showsItsTintedDesktop(output); }, 10s)) << output.name << " shows no glass";
    EXPECT_TRUE(picture(kNestedSecond).isEmpty()) << "the picture is on the second output";
    // Small moves: the saver knows where the pointer rests.
    for (const double dx : { 1.0, 1.0 }) {
        ASSERT_TRUE(m_pointer->moveBy(dx, 0));
        std::this_thread::sleep_for(100ms);
    }

    ASSERT_TRUE(sway().removeOutput(kNestedFirst.name));
    const std::uint32_t tint = tinted(kNestedSecond.background);
    ScreenImage moved;
    ASSERT_TRUE(waitUntil(
        [&] {
            moved = screenshot(kNestedSecond);
            return !boxOfPixelsOtherThan(moved, tint).isEmpty();
        },
        5s))
        << "no picture on the output left";
    // Its own desktop through the glass, with nothing of the first output's.
    EXPECT_EQ(pixelsOf(moved, tinted(kNestedFirst.background)), 0) << "the first output's desktop shows on the second";
    EXPECT_TRUE(showsItsTintedDesktop(kNestedSecond));
    ASSERT_TRUE(stillRunning());
    const PixelBox first = picture(kNestedSecond);
    PixelBox later;
    EXPECT_TRUE(waitUntil(
        [&] {
            later = picture(kNestedSecond);
            return later.left != first.left || later.top != first.top || later.right != first.right
                || later.bottom != first.bottom;
        },
        3s))
        << "the picture does not move";
    EXPECT_TRUE(showsItsTintedDesktop(kNestedSecond));
    expectAClickEndsIt();
}

INSTANTIATE_TEST_SUITE_P(Pointer, WaylandSaverFirstOutputGoneTest,
    ::testing::Values(RestingPointer { "OnTheOutputLeft", kNestedSecond, 700, 500 },
        RestingPointer { "OnTheOutputThatGoes", kNestedFirst, 500, 400 }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The first output at scale 2 goes, leaving one at scale 1 whose desktop is two halves: the saver
// moves onto what that output's cover held, in the same pixels, so both halves still show where
// they are (not its top-left quarter at twice the size, as desktop pixels that followed the new
// first output's scale gave).
TEST_F(WaylandSaverOutputsTest, TheFirstOutputAtAnotherScaleGoneLeavesTheNextOneItsOwnDesktop)
{
    constexpr std::uint32_t kRightHalf = 0xF0A000;
    ASSERT_TRUE(sway().createOutput());
    ScreenImage halves { kNestedSecond.width, kNestedSecond.height, {} };
    for (int y = 0; y < halves.height; ++y)
        for (int x = 0; x < halves.width; ++x)
            halves.pixels.push_back(x < halves.width / 2 ? kNestedSecond.background : kRightHalf);
    const std::string path = sway().runtimeDirectory() + "/halves.png";
    ASSERT_TRUE(writePngImage(halves, path));
    for (const std::string& command : { std::string("output WL-1 scale 2"), "output WL-2 bg " + path + " stretch" }) {
        const auto done = sway().command(command);
        ASSERT_TRUE(done) << command << ": " << done.error().message;
    }
    const int layoutWidth = kNestedSecond.x + kNestedSecond.width;
    ASSERT_TRUE(m_pointer->moveTo(kNestedSecond.x + 700, 500, layoutWidth, kNestedSecond.height));
    // Along the bottom, where the picture and its trail do not come in the first seconds: each
    // half through the glass, up to the middle.
    const auto showsBothHalves = [&] {
        const ScreenImage shot = screenshot(kNestedSecond);
        const int bottom = kNestedSecond.height - 10;
        const int middle = kNestedSecond.width / 2;
        const std::uint32_t left = tinted(kNestedSecond.background);
        const std::uint32_t right = tinted(kRightHalf);
        return shot.width == kNestedSecond.width && shot.at(10, bottom) == left && shot.at(middle - 2, bottom) == left
            && shot.at(middle + 2, bottom) == right && shot.at(kNestedSecond.width - 10, bottom) == right;
    };
    startSaver();
    ASSERT_TRUE(waitUntil(showsBothHalves, 10s)) << "the second output does not show its halves through the glass";

    ASSERT_TRUE(sway().removeOutput(kNestedFirst.name));
    const auto showsThePicture = [&] {
        const ScreenImage shot = screenshot(kNestedSecond);
        const std::uint32_t left = tinted(kNestedSecond.background);
        const std::uint32_t right = tinted(kRightHalf);
        return std::any_of(shot.pixels.begin(), shot.pixels.end(), [&](std::uint32_t rgb) { return rgb != left && rgb != right; });
    };
    ASSERT_TRUE(waitUntil(showsThePicture, 5s)) << "no picture on the output left";
    EXPECT_TRUE(waitUntil(showsBothHalves, 3s)) << "the output left does not show its own desktop as it was";
    ASSERT_TRUE(stillRunning());
    expectAClickEndsIt();
}

// Every output gone, the saver waits unseen; the next output to come shows its own desktop
// through the glass with the picture bouncing on it, and a click ends the saver.
TEST_F(WaylandSaverOutputsTest, WhenEveryOutputGoesItWaitsAndShowsAgainOnTheNextOne)
{
    ASSERT_TRUE(m_pointer->moveTo(300, 300, kNestedFirst.width, kNestedFirst.height));
    startSaver();
    ASSERT_TRUE(waitUntil([&] { return showsItsTintedDesktop(kNestedFirst); }, 10s)) << "the saver did not show";
    ASSERT_TRUE(sway().removeOutput(kNestedFirst.name));
    ASSERT_TRUE(stillRunning());

    // Sway names it WL-2, which the nested sway lays out as the second output.
    ASSERT_TRUE(sway().command("create_output"));
    ASSERT_TRUE(waitUntil([&] { return showsItsTintedDesktop(kNestedSecond); }, 10s)) << "the saver did not show again";
    EXPECT_EQ(pixelsOf(screenshot(kNestedSecond), tinted(kNestedFirst.background)), 0) << "the gone output's desktop shows";
    const PixelBox first = picture(kNestedSecond);
    ASSERT_FALSE(first.isEmpty()) << "no picture";
    EXPECT_TRUE(waitUntil(
        [&] {
            const PixelBox later = picture(kNestedSecond);
            return later.right != first.right || later.bottom != first.bottom;
        },
        3s))
        << "the picture does not move";
    expectAClickEndsIt();
}

// The program ends within `limit` with status 1, having written one line to stderr (kept at
// `errorPath`) that says `saying`.
void expectFailsInOneLine(ProgramProcess& program, const std::string& errorPath, std::chrono::seconds limit,
    const std::string& saying)
{
    const std::optional<int> status = program.waitForExit(limit);
    ASSERT_TRUE(status.has_value()) << "the saver is still running";
    EXPECT_EQ(*status, 1);
    const std::vector<std::string> lines = readLines(errorPath);
    ASSERT_EQ(lines.size(), 1u) << "stderr: " << ::testing::PrintToString(lines);
    EXPECT_NE(lines.front().find(saying), std::string::npos) << lines.front();
}

// A compositor without layer-shell (cage here; GNOME's too) cannot show a screen saver above
// everything: the saver says so in one line and ends with status 1, having shown nothing.
TEST(WaylandSaverWithoutLayerShellTest, SaysWhatIsMissingInOneLineAndEndsWithStatusOne)
{
    if (!kProgramHasWayland)
        GTEST_SKIP() << "vantor1 was built without the Wayland backend";
    auto cage = HeadlessCompositor::start({ .kind = CompositorOptions::Kind::Cage });
    ASSERT_TRUE(cage) << cage.error().message;
    ProgramLaunch launch = cage.value()->clientLaunch(cage.value()->runnable(kProgram), { "/s" });
    launch.errorPath = cage.value()->runtimeDirectory() + "/program.err";
    auto started = ProgramProcess::start(launch);
    ASSERT_TRUE(started) << started.error().message;
    expectFailsInOneLine(started.value(), launch.errorPath, 10s, "layer");
}

// A sway of the test's own with the first output alone, for tests that stop, kill or idle it.
class WaylandSaverOwnCompositorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kProgramHasWayland)
            GTEST_SKIP() << "vantor1 was built without the Wayland backend";
        auto started = HeadlessCompositor::start({ .outputs = { kFirst } });
        ASSERT_TRUE(started) << started.error().message;
        m_sway = std::move(started).value();
    }

    HeadlessCompositor& sway() { return *m_sway; }
    ProgramLaunch saverLaunch() { return sway().clientLaunch(sway().runnable(kProgram), { "/s" }); }

    // The far corner shows the desktop through the saver's glass, and where `pictureRight` is
    // given, the picture or its trail reaches that far.
    bool saverShows(int pictureRight = 0)
    {
        auto shot = sway().screenshot(kFirst.name);
        return shot && shot.value().at(kFirst.width - 10, kFirst.height - 10) == tinted(kFirst.background)
            && boxOfPixelsOtherThan(shot.value(), tinted(kFirst.background)).right >= pictureRight;
    }

    std::unique_ptr<HeadlessCompositor> m_sway;
};

// A compositor that goes while the saver runs is a failure, not a user ending it.
TEST_F(WaylandSaverOwnCompositorTest, ACompositorKilledUnderTheSaverEndsItWithStatusOneAndOneLine)
{
    ProgramLaunch launch = saverLaunch();
    launch.errorPath = sway().runtimeDirectory() + "/program.err";
    auto saver = ProgramProcess::start(launch);
    ASSERT_TRUE(saver) << saver.error().message;
    ASSERT_TRUE(waitUntil([&] { return saverShows(); }, 10s)) << "the saver did not show";

    ASSERT_EQ(kill(sway().processId(), SIGKILL), 0);
    expectFailsInOneLine(saver.value(), launch.errorPath, 5s, "vantor1: lost the connection to the Wayland display");
}

// The README's recipe for swayidle, with seconds for minutes: the saver starts when the session
// is idle, and the later timeout that switches the outputs off still fires while it runs (and
// then writes a file to say so).
TEST_F(WaylandSaverOwnCompositorTest, TheReadmeSwayidleRecipeStartsTheSaverAndLaterTimeoutsStillFire)
{
    const std::string swayidle = findOnPath("swayidle");
    if (swayidle.empty())
        GTEST_SKIP() << "swayidle is not installed (scripts/setup.sh installs it)";
    auto pointer = VirtualPointer::connect(sway().socketPath());
    ASSERT_TRUE(pointer) << pointer.error().message;
    const std::string later = sway().runtimeDirectory() + "/later-timeout";
    // As in README.md: swayidle -w timeout 600 'vantor1 /s &' timeout 900 'swaymsg "output * dpms off"'
    auto daemon = ProgramProcess::start(sway().clientLaunch(swayidle,
        { "-w", "timeout", "1", "'" + saverLaunch().executable + "' /s &", "timeout", "3",
            "swaymsg \"output * dpms off\" && touch '" + later + "'" }));
    ASSERT_TRUE(daemon) << daemon.error().message;

    ASSERT_TRUE(waitUntil([&] { return saverShows(); }, 10s)) << "the saver did not start on idle";
    EXPECT_TRUE(waitUntil([&] { return access(later.c_str(), F_OK) == 0; }, 10s)) << "the later timeout did not fire";
    ASSERT_TRUE(sway().command("output * dpms on"));
    EXPECT_TRUE(waitUntil([&] { return saverShows(); }, 5s)) << "the saver ended with the outputs off";

    daemon.value().kill(); // or the next idle second would start it again
    ASSERT_TRUE(pointer.value()->click());
    EXPECT_TRUE(waitUntil([&] { return !saverShows(); }, 5s)) << "the saver did not end";
}

// The rows, top down, over which the right end of the trail stays put, above the picture's own
// last place: the picture moves a fixed step a frame, so the trail's top-right edge is a
// staircase of even steps, and a frame whose pixels never reached the screen makes one step
// as long as two.
std::vector<int> staircaseRuns(const ScreenImage& shot, std::uint32_t background)
{
    std::vector<int> rightEnds;
    for (int y = 0; y < shot.height; ++y) {
        int right = -1;
        for (int x = shot.width - 1; x >= 0 && right < 0; --x)
            if (shot.at(x, y) != background)
                right = x;
        rightEnds.push_back(right);
    }
    const int farthest = *std::max_element(rightEnds.begin(), rightEnds.end());
    std::vector<int> runs;
    int y = 0;
    while (y < shot.height && rightEnds[y] < 0)
        ++y;
    for (int previous = -1; y < shot.height && rightEnds[y] >= 0 && rightEnds[y] < farthest; ++y) {
        if (rightEnds[y] != previous)
            runs.push_back(0);
        previous = rightEnds[y];
        ++runs.back();
    }
    return runs;
}

// A compositor that stops answering for a while holds both of the saver's buffers: the frames
// drawn meanwhile reach the screen with the next one, and the trail has no gap.
TEST_F(WaylandSaverOwnCompositorTest, FramesDrawnWhileTheCompositorStallsStillShow)
{
    auto saver = ProgramProcess::start(saverLaunch());
    ASSERT_TRUE(saver) << saver.error().message;
    ASSERT_TRUE(waitUntil([&] { return saverShows(40); }, 10s)) << "the saver did not show";

    ASSERT_EQ(kill(sway().processId(), SIGSTOP), 0);
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(kill(sway().processId(), SIGCONT), 0);
    std::this_thread::sleep_for(1500ms);
    auto shot = sway().screenshot(kFirst.name);
    ASSERT_TRUE(shot) << shot.error().message;
    ASSERT_TRUE(saver.value().running()) << "the saver ended";

    const std::vector<int> runs = staircaseRuns(shot.value(), tinted(kFirst.background));
    ASSERT_GE(runs.size(), 10u) << "too short a trail: " << ::testing::PrintToString(runs);
    // The first and last runs may be cut short by the screen's edge and the picture's place.
    const int longest = *std::max_element(runs.begin() + 1, runs.end() - 1);
    const int shortest = *std::min_element(runs.begin() + 1, runs.end() - 1);
    EXPECT_LE(longest, shortest + 1) << "a gap in the trail: " << ::testing::PrintToString(runs);
}

} // namespace
