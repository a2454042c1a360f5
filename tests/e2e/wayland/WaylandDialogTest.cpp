// The settings dialog ("vantor1 /c") under a private headless sway: an xdg-shell toplevel of the
// dialog's size showing exactly the pixels of the headless display, which OK ends by a click, by
// Return or by Space.

#include <gtest/gtest.h>

#include "tests/e2e/program/HeadlessDialog.h"
#include "tests/e2e/wayland/CompositorFiles.h"
#include "tests/e2e/wayland/WaylandTestSession.h"

#include <fstream>
#include <optional>

namespace {

using namespace ondessa::e2e;
using namespace std::chrono_literals;

constexpr const char* kProgram = ONDESSA_VANTOR1_PATH;
constexpr bool kProgramHasWayland = ONDESSA_VANTOR1_HAS_WAYLAND;

const HeadlessOutput kOutput { "HEADLESS-1", 0, 0, 1024, 768, 0x507090 };
// The OK button's centre in dialog pixels.
constexpr int kOkX = 264 + 30;
constexpr int kOkY = 104 + 10;

// Runs during static initialisation, so the environment is registered before the tests start;
// googletest then owns it. Without the Wayland backend nothing is registered, and SetUp skips
// before anything asks for the session.
[[maybe_unused]] const auto* const kSession = kProgramHasWayland
    ? ::testing::AddGlobalTestEnvironment(new WaylandTestSession({ .outputs = { kOutput } }))
    : nullptr;

// Where `part` shows in `whole` pixel for pixel, if it does.
std::optional<std::pair<int, int>> placeOf(const ScreenImage& part, const ScreenImage& whole)
{
    // Tries each position where the part fits entirely, row by row, and returns the first match.
    // In a whole 1024 wide, a part 300 wide is tried at left 0 to 724; a part larger than the
    // whole is never tried and gives nullopt.
    for (int top = 0; top + part.height <= whole.height; ++top)
        for (int left = 0; left + part.width <= whole.width; ++left) {
            // Once a pixel differs, `same` ends both inner loops, so most wrong positions cost
            // only a few comparisons.
            bool same = true;
            for (int y = 0; same && y < part.height; ++y)
                for (int x = 0; same && x < part.width; ++x)
                    same = whole.at(left + x, top + y) == part.at(x, y);
            if (same)
                return std::pair { left, top };
        }
    return std::nullopt;
}

struct Ending {
    const char* key; // empty: a click on OK
    const char* name;
};

class WaylandDialogTest : public ::testing::TestWithParam<Ending> {
protected:
    void SetUp() override
    {
        // This check must come first: session() relies on the environment that exists only with
        // the backend.
        if (!kProgramHasWayland)
            GTEST_SKIP() << "vantor1 was built without the Wayland backend";
        ASSERT_TRUE(session().failure().empty()) << session().failure();
    }

    static WaylandTestSession& session() { return WaylandTestSession::current(); }
};

TEST_P(WaylandDialogTest, ShowsTheHeadlessDisplaysPixelsAndOkEndsIt)
{
    HeadlessCompositor& sway = session().compositor();
    const std::string program = sway.runnable(kProgram);
    ASSERT_FALSE(program.empty()) << "the test account cannot run " << kProgram << ", nor a copy of it";
    // The cursor away from where sway centres the dialog.
    ASSERT_TRUE(session().pointTo(kOutput, 20, 20));
    ProgramLaunch launch = sway.clientLaunch(program, { "/c" });
    launch.errorPath = sway.runtimeDirectory() + "/dialog.err";
    auto started = ProgramProcess::start(launch);
    ASSERT_TRUE(started) << started.error().message;
    ProgramProcess& dialog = started.value();

    const ScreenImage expected = headlessDialogImage();
    std::optional<std::pair<int, int>> place;
    // Polls because the dialog needs time to appear. A failed screenshot just means another try,
    // and a dialog that has exited ends the wait early; the check after it then tells that case
    // from a match.
    ASSERT_TRUE(waitUntil(
        [&] {
            auto shot = sway.screenshot(kOutput.name);
            if (shot)
                place = placeOf(expected, shot.value());
            return place || !dialog.running();
        },
        10s))
        << "no " << expected.width << "x" << expected.height << " dialog with the headless display's pixels";
    ASSERT_TRUE(place) << "the dialog ended";

    if (*GetParam().key) {
        ASSERT_TRUE(sway.pressKey(GetParam().key));
    } else {
        // The match gives the dialog's top left on the output, which sits at the layout's origin,
        // so adding the button's offset gives the pointer's target: a dialog found at 362, 300 is
        // clicked at 656, 414.
        ASSERT_TRUE(session().pointTo(kOutput, place->first + kOkX, place->second + kOkY));
        ASSERT_TRUE(session().pointer().click());
    }
    // No value means the dialog outlived the five seconds, so the status is read only after that
    // check.
    const std::optional<int> status = dialog.waitForExit(5s);
    ASSERT_TRUE(status.has_value()) << "the dialog is still open";
    EXPECT_EQ(*status, 0) << readFile(launch.errorPath);
}

// The second field becomes the test's name suffix, which googletest needs to be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(Ways, WaylandDialogTest,
    ::testing::Values(Ending { "", "ClickOnOk" }, Ending { "Return", "Enter" }, Ending { "space", "Space" }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
