// The real program (vantor1) under a private headless sway whose three outputs have scales,
// whole and fractional, and turns, side by side and of different sizes. Each output shows a
// background of four coloured quarters, so a screenshot tells whether its picture is turned,
// shrunken or moved: with the saver, every output shows its own quarters through the glass to
// its corners, the bouncing picture on the first; pointer steps across each edge between two
// outputs are measured in the first output's pixels, as within it.

#include <gtest/gtest.h>

#include "tests/e2e/program/HeadlessDialog.h"
#include "tests/e2e/wayland/CompositorFiles.h"
#include "tests/e2e/wayland/PngImage.h"
#include "tests/e2e/wayland/WaylandTestSession.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using namespace ondessa::e2e;
using namespace std::chrono_literals;

constexpr const char* kProgram = ONDESSA_VANTOR1_PATH;
constexpr bool kProgramHasWayland = ONDESSA_VANTOR1_HAS_WAYLAND;

// The three outputs as sway makes them (their modes stay; scales, turns and places are each
// test's).
const HeadlessOutput kOutputs[] = { { "HEADLESS-1", 0, 0, 960, 720, 0x808080 }, { "HEADLESS-2", 960, 0, 640, 480, 0x808080 },
    { "HEADLESS-3", 1600, 0, 800, 600, 0x808080 } };

// Each output's quarters, top-left, top-right, bottom-left, bottom-right as the output shows
// them: twelve colours that stay apart through the glass.
constexpr std::array<std::uint32_t, 4> kQuarters[] = { { 0xF0F0F0, 0xF00000, 0x00F000, 0x0000F0 },
    { 0xF0F000, 0x00F0F0, 0xF000F0, 0x808000 }, { 0x008080, 0x800080, 0x804000, 0x408000 } };

// One output's scale, turn (wl_output's, counter-clockwise in sway's words: 90 is "90") and
// place in sway's logical layout.
struct Placement {
    double scale = 1;
    int transform = 0; // 0, 90, 180 or 270
    int x = 0;
    int y = 0;
};

struct Layout {
    const char* name;
    std::array<Placement, 3> outputs;
};

void PrintTo(const Layout& layout, std::ostream* stream)
{
    *stream << layout.name;
}

// The output's own pixels as it shows them.
int shownWidth(int index, const Placement& placement)
{
    return placement.transform % 180 ? kOutputs[index].height : kOutputs[index].width;
}

int shownHeight(int index, const Placement& placement)
{
    return placement.transform % 180 ? kOutputs[index].width : kOutputs[index].height;
}

// Its size in the layout; every layout below divides evenly.
int logicalWidth(int index, const Placement& placement)
{
    return int(std::lround(shownWidth(index, placement) / placement.scale));
}

int logicalHeight(int index, const Placement& placement)
{
    return int(std::lround(shownHeight(index, placement) / placement.scale));
}

[[maybe_unused]] const auto* const kSession = kProgramHasWayland
    ? ::testing::AddGlobalTestEnvironment(
          new WaylandTestSession({ .outputs = { kOutputs[0], kOutputs[1], kOutputs[2] } }))
    : nullptr;

class WaylandGeometryTest : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override
    {
        if (!kProgramHasWayland)
            GTEST_SKIP() << "vantor1 was built without the Wayland backend";
        ASSERT_TRUE(session().failure().empty()) << session().failure();
        for (int index = 0; index < 3; ++index)
            ASSERT_NO_FATAL_FAILURE(place(index));
        // Out of the way of every point looked at.
        ASSERT_TRUE(moveTo(placement(0).x + logicalWidth(0, placement(0)) / 2, logicalHeight(0, placement(0)) / 2));
        for (int index = 0; index < 3; ++index) {
            std::string whyNot;
            ASSERT_TRUE(waitUntil([&] { return showsQuarters(index, &whyNot); }, 10s))
                << kOutputs[index].name << " does not show its quarters: " << whyNot;
            m_desktops[std::size_t(index)] = screenshot(index);
        }
    }

    void TearDown() override
    {
        if (m_program && m_program->running())
            m_program->kill();
        m_program.reset();
    }

    static WaylandTestSession& session() { return WaylandTestSession::current(); }
    static HeadlessCompositor& sway() { return session().compositor(); }
    static VirtualPointer& pointer() { return session().pointer(); }
    const Placement& placement(int index) const { return GetParam().outputs[std::size_t(index)]; }

    // Scales, turns and places the output, with a background of its quarters at its own pixels.
    void place(int index)
    {
        const Placement& where = placement(index);
        ScreenImage background;
        background.width = shownWidth(index, where);
        background.height = shownHeight(index, where);
        for (int y = 0; y < background.height; ++y)
            for (int x = 0; x < background.width; ++x)
                background.pixels.push_back(quarterAt(index, x, y));
        const std::string path = sway().runtimeDirectory() + "/quarters-" + std::to_string(index + 1) + ".png";
        ASSERT_TRUE(writePngImage(background, path));
        std::ostringstream command;
        command << "output " << kOutputs[index].name << " scale " << where.scale << " transform "
                << (where.transform ? std::to_string(where.transform) : "normal") << " position " << where.x << " "
                << where.y << " bg " << path << " stretch";
        const auto done = sway().command(command.str());
        ASSERT_TRUE(done) << done.error().message;
    }

    std::uint32_t quarterAt(int index, int x, int y) const
    {
        const bool right = x >= shownWidth(index, placement(index)) / 2;
        const bool lower = y >= shownHeight(index, placement(index)) / 2;
        return kQuarters[index][std::size_t((lower ? 2 : 0) + (right ? 1 : 0))];
    }

    ScreenImage screenshot(int index)
    {
        auto shot = sway().screenshot(kOutputs[index].name, placement(index).scale);
        if (!shot) {
            ADD_FAILURE() << shot.error().message;
            return {};
        }
        return std::move(shot).value();
    }

    // The points looked at: each corner pixel and one a little inside it, and each quarter's
    // middle, but none the picture can reach in the first seconds on the first output (it
    // starts at the top left and heads right and down).
    std::vector<std::array<int, 2>> samplePoints(int index) const
    {
        const int width = shownWidth(index, placement(index));
        const int height = shownHeight(index, placement(index));
        std::vector<std::array<int, 2>> points { { width - 1, 0 }, { 0, height - 1 }, { width - 1, height - 1 },
            { width - 9, 8 }, { 8, height - 9 }, { width - 9, height - 9 } };
        if (index != 0) {
            points.insert(points.end(), { { 0, 0 }, { 8, 8 } });
            for (const int x : { width / 4, 3 * width / 4 })
                for (const int y : { height / 4, 3 * height / 4 })
                    points.push_back({ x, y });
        }
        return points;
    }

    bool rightSize(int index, const ScreenImage& shot, std::string* whyNot) const
    {
        if (shot.width == shownWidth(index, placement(index)) && shot.height == shownHeight(index, placement(index)))
            return true;
        if (whyNot)
            *whyNot = "a screenshot of " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
        return false;
    }

    static std::string mismatch(int x, int y, std::uint32_t seen, std::uint32_t wanted)
    {
        std::ostringstream text;
        text << "at " << x << "," << y << std::hex << ": " << seen << ", not " << wanted;
        return text.str();
    }

    // The background shows: each quarter's middle has its colour (the edges of a background
    // drawn at a fractional scale are the compositor's blend).
    bool showsQuarters(int index, std::string* whyNot = nullptr)
    {
        const ScreenImage shot = screenshot(index);
        if (!rightSize(index, shot, whyNot))
            return false;
        const int width = shot.width;
        const int height = shot.height;
        for (const int x : { width / 4, 3 * width / 4 })
            for (const int y : { height / 4, 3 * height / 4 })
                if (shot.at(x, y) != quarterAt(index, x, y)) {
                    if (whyNot)
                        *whyNot = mismatch(x, y, shot.at(x, y), quarterAt(index, x, y));
                    return false;
                }
        return true;
    }

    // Every sample point shows the desktop as it was before the saver, through the glass.
    bool showsItsDesktopThroughTheGlass(int index, std::string* whyNot = nullptr)
    {
        const ScreenImage shot = screenshot(index);
        if (!rightSize(index, shot, whyNot))
            return false;
        const ScreenImage& desktop = m_desktops[std::size_t(index)];
        for (const auto& [x, y] : samplePoints(index))
            if (shot.at(x, y) != tinted(desktop.at(x, y))) {
                if (whyNot)
                    *whyNot = mismatch(x, y, shot.at(x, y), tinted(desktop.at(x, y)));
                return false;
            }
        return true;
    }

    // Starts the saver with the pointer at x, y of the layout (the middle of the first output
    // where not given) and returns once every output shows its quarters through the glass.
    void startSaver(std::optional<std::array<int, 2>> pointerAt = std::nullopt)
    {
        const auto [x, y] = pointerAt.value_or(
            std::array<int, 2> { placement(0).x + logicalWidth(0, placement(0)) / 2, placement(0).y + logicalHeight(0, placement(0)) / 2 });
        ASSERT_TRUE(moveTo(x, y));
        const std::string program = sway().runnable(kProgram);
        ASSERT_FALSE(program.empty()) << "the test account cannot run " << kProgram;
        ProgramLaunch launch = sway().clientLaunch(program, { "/s" });
        launch.errorPath = sway().runtimeDirectory() + "/geometry-program.err";
        m_errorPath = launch.errorPath;
        auto started = ProgramProcess::start(launch);
        ASSERT_TRUE(started) << started.error().message;
        m_program.emplace(std::move(started).value());
        for (int index = 0; index < 3; ++index) {
            std::string whyNot;
            EXPECT_TRUE(waitUntil([&] { return !m_program->running() || showsItsDesktopThroughTheGlass(index, &whyNot); }, 10s))
                << kOutputs[index].name << " does not show its quarters through the glass: " << whyNot;
            ASSERT_TRUE(m_program->running()) << "the saver ended: " << errorText();
        }
    }

    // To x, y of sway's layout, which holds every output.
    ondessa::Result<bool> moveTo(int x, int y)
    {
        int width = 0;
        int height = 0;
        for (int index = 0; index < 3; ++index) {
            width = std::max(width, placement(index).x + logicalWidth(index, placement(index)));
            height = std::max(height, placement(index).y + logicalHeight(index, placement(index)));
        }
        return pointer().moveTo(x, y, width, height);
    }

    // `pixels` of the first output's pixels in the layout's units, as the pointer moves in
    // 1/256ths, never more than asked.
    double firstOutputPixels(double pixels) const { return std::floor(pixels / placement(0).scale * 256) / 256; }

    std::string errorText() { return readFile(m_errorPath); }

    std::optional<ProgramProcess> m_program;
    std::string m_errorPath;
    std::array<ScreenImage, 3> m_desktops; // each output before the saver
};

// Every output shows its own desktop through the glass, turned as it is, at its own pixels, to
// its corners (the desktop as a screenshot showed it before the saver, quarters and all); the
// picture shows on the first output only (near its top left); a click at the middle of the first
// output's bottom edge (bare once, at a scale) ends it.
TEST_P(WaylandGeometryTest, EveryOutputShowsItsOwnDesktopThroughTheGlassToItsCorners)
{
    ASSERT_NO_FATAL_FAILURE(startSaver(std::array<int, 2> {
        placement(0).x + logicalWidth(0, placement(0)) / 2, placement(0).y + logicalHeight(0, placement(0)) - 2 }));
    const ScreenImage first = screenshot(0);
    bool pictureNearTheTopLeft = false;
    for (int y = 0; y < 40 && !pictureNearTheTopLeft; ++y)
        for (int x = 0; x < 40 && !pictureNearTheTopLeft; ++x)
            pictureNearTheTopLeft = first.at(x, y) != tinted(m_desktops[0].at(x, y));
    EXPECT_TRUE(pictureNearTheTopLeft) << "no picture at the first output's top left";

    // For looking at by eye: ONDESSA_WAYLAND_SHOTS names a folder for each output's screenshot.
    if (const char* folder = std::getenv("ONDESSA_WAYLAND_SHOTS")) {
        for (int index = 0; index < 3; ++index) {
            EXPECT_TRUE(writePngImage(screenshot(index),
                std::string(folder) + "/" + GetParam().name + "-" + kOutputs[index].name + ".png"));
        }
    }

    ASSERT_TRUE(pointer().click());
    const std::optional<int> status = m_program->waitForExit(5s);
    ASSERT_TRUE(status.has_value()) << "a click at the bottom of the first output did not end the saver";
    EXPECT_EQ(*status, 0) << errorText();
}

// Across each edge between two outputs, steps of two of the first output's pixels keep the saver
// running, back and forth; a jump of three across it ends it.
TEST_P(WaylandGeometryTest, StepsAcrossEachEdgeAreMeasuredInTheFirstOutputsPixels)
{
    for (int right = 1; right < 3; ++right) {
        SCOPED_TRACE(std::string("the edge left of ") + kOutputs[right].name);
        const int edge = placement(right).x;
        const int y = std::min(logicalHeight(right - 1, placement(right - 1)), logicalHeight(right, placement(right))) / 2;
        const double step = firstOutputPixels(2);

        // Entering the left output (from the first's middle) only tells where the pointer is; the
        // motion after it is the saver's first.
        ASSERT_NO_FATAL_FAILURE(startSaver());
        ASSERT_TRUE(moveTo(edge - 4, y));
        ASSERT_TRUE(moveTo(edge - 3, y));
        for (const int direction : { 1, 1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1, -1, 1, 1, 1, 1 }) {
            ASSERT_TRUE(pointer().moveBy(direction * step, 0));
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_FALSE(m_program->waitForExit(500ms).has_value()) << "two-pixel steps ended the saver: " << errorText();
        ASSERT_TRUE(pointer().click());
        ASSERT_TRUE(m_program->waitForExit(5s).has_value());

        ASSERT_NO_FATAL_FAILURE(startSaver());
        ASSERT_TRUE(moveTo(edge - 2, y));
        ASSERT_TRUE(moveTo(edge - 1, y));
        std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(m_program->waitForExit(300ms).has_value()) << "a position ended the saver";
        ASSERT_TRUE(pointer().moveBy(firstOutputPixels(3) + 1.0 / 256, 0));
        const std::optional<int> status = m_program->waitForExit(5s);
        EXPECT_TRUE(status.has_value()) << "a jump of three pixels across the edge left the saver running";
        if (!status) {
            ASSERT_TRUE(pointer().click());
            ASSERT_TRUE(m_program->waitForExit(5s).has_value());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, WaylandGeometryTest,
    ::testing::Values(
        // 960 x 720 at 2 (480 x 360 in the layout), 640 x 480 at 1, 800 x 600 at 1.25 (640 x 480).
        Layout { "FirstAtTwo", { Placement { 2, 0, 0, 0 }, Placement { 1, 0, 480, 0 }, Placement { 1.25, 0, 1120, 0 } } },
        // 960 x 720 at 1.5 (640 x 480), 640 x 480 at 2 (320 x 240), 800 x 600 at 1.
        Layout { "FirstAtOneAndAHalf", { Placement { 1.5, 0, 0, 0 }, Placement { 2, 0, 640, 0 }, Placement { 1, 0, 960, 0 } } },
        // The second turned a quarter (480 x 640), the third half-way round at 2 (400 x 300).
        Layout { "Turned", { Placement { 1, 0, 0, 0 }, Placement { 1, 90, 960, 0 }, Placement { 2, 180, 1440, 0 } } },
        // The first turned a quarter at 1.5 (480 x 640), the third three quarters (600 x 800).
        Layout { "FirstTurned", { Placement { 1.5, 90, 0, 0 }, Placement { 1, 0, 480, 0 }, Placement { 1, 270, 1120, 0 } } }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The dialog's pixels are the first output's: at scale 2 it has twice the pixels it has at 1 each
// way, shown at the same size on the screen, and a click on its OK button ends it. On a sway of
// its own with one output.
TEST(WaylandScaledDialogTest, TheDialogKeepsItsSizeOnTheScreenAtScaleTwoAndOkEndsIt)
{
    if (!kProgramHasWayland)
        GTEST_SKIP() << "vantor1 was built without the Wayland backend";
    const HeadlessOutput output { "HEADLESS-1", 0, 0, 1024, 768, 0x507090 };
    auto started = HeadlessCompositor::start({ .outputs = { output } });
    ASSERT_TRUE(started) << started.error().message;
    HeadlessCompositor& sway = *started.value();
    ASSERT_TRUE(sway.command("output " + output.name + " scale 2"));
    auto pointer = VirtualPointer::connect(sway.socketPath());
    ASSERT_TRUE(pointer) << pointer.error().message;
    // The cursor in the far corner, out of the dialog's way (sway centres it).
    ASSERT_TRUE(pointer.value()->moveTo(500, 370, 512, 384));

    auto dialog = ProgramProcess::start(sway.clientLaunch(sway.runnable(kProgram), { "/c" }));
    ASSERT_TRUE(dialog) << dialog.error().message;
    const ScreenImage atOne = headlessDialogImage();
    PixelBox box;
    const bool shows = waitUntil(
        [&] {
            auto shot = sway.screenshot(output.name, 2);
            if (!shot)
                return false;
            ScreenImage image = std::move(shot).value();
            if (const char* folder = std::getenv("ONDESSA_WAYLAND_SHOTS")) {
                EXPECT_TRUE(writePngImage(image, std::string(folder) + "/ScaledDialog.png"));
            }
            for (int y = 700; y < image.height; ++y)
                for (int x = 960; x < image.width; ++x)
                    image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)] = output.background;
            box = boxOfPixelsOtherThan(image, output.background);
            return std::abs(box.right - box.left - 2 * atOne.width) <= 2 && std::abs(box.bottom - box.top - 2 * atOne.height) <= 2;
        },
        10s);
    ASSERT_TRUE(shows) << "no dialog of " << 2 * atOne.width << " x " << 2 * atOne.height << " pixels: "
                       << box.right - box.left << " x " << box.bottom - box.top;

    // The OK button's centre, 294, 114 of the dialog at scale 1.
    ASSERT_TRUE(pointer.value()->moveTo(box.left / 2 + 294, box.top / 2 + 114, 512, 384));
    ASSERT_TRUE(pointer.value()->click());
    const std::optional<int> status = dialog.value().waitForExit(5s);
    ASSERT_TRUE(status.has_value()) << "a click on OK left the dialog open";
    EXPECT_EQ(*status, 0);
}

} // namespace
