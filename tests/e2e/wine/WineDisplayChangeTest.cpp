// The Windows build (vantor1.scr) under Wine when the display mode changes while it runs: a
// helper program changes it as a control panel would (ChangeDisplaySettingsExW), Wine sets the
// new size through RandR and tells every window (WM_DISPLAYCHANGE), and the saver's window takes
// the new size and keeps running; a screen that grows shows its new part through the glass, as
// the rest. Xvfb cannot change its mode, so the screen is a resizeable
// nested Xephyr, on a server of its own: the change would spoil a shared one.

// GoogleTest before Xlib: Xlib's macros (None, Bool, ...) would break its templates.
#include <gtest/gtest.h>

#include "tests/e2e/XTestDriver.h"
#include "tests/e2e/XvfbServer.h"
#include "tests/e2e/program/MonitorArea.h"
#include "tests/e2e/program/ProgramProcess.h"
#include "tests/e2e/program/ScreenReads.h"
#include "tests/e2e/program/TestDesktop.h"
#include "tests/e2e/wine/WinePrefix.h"
#include "tests/e2e/wine/WineSaverScreen.h"
#include "tests/support/TestCaseName.h"

#include <algorithm>
#include <string>

namespace {

using namespace ondessa::e2e;
using namespace std::chrono_literals;

constexpr const char* kModeHelper = ONDESSA_DISPLAY_MODE_HELPER;

struct ModeChange {
    const char* what;
    int fromWidth, fromHeight;
    int toWidth, toHeight;
};

class WineDisplayChangeTest : public ::testing::TestWithParam<ModeChange> { };

TEST_P(WineDisplayChangeTest, AfterTheModeChangesTheSaverCoversTheNewScreenThroughTheGlassAndKeepsRunning)
{
    const ModeChange& c = GetParam();
    auto host = XvfbServer::start({ 1280, 1024, 24 });
    ASSERT_TRUE(host) << host.error().message;
    const std::string size = std::to_string(c.fromWidth) + "x" + std::to_string(c.fromHeight);
    auto nested = XvfbServer::startNested({ host.value().displayName(), { size }, { "-resizeable" } });
    ASSERT_TRUE(nested) << nested.error().message;
    const std::string& display = nested.value().displayName();
    auto prefix = WinePrefix::boot(display);
    ASSERT_TRUE(prefix) << prefix.error().message;
    auto desktop = TestDesktop::open(display);
    auto driver = XTestDriver::connect(display);
    ASSERT_TRUE(desktop && driver);
    desktop.value().paintSolid(kWhite);
    // Inside the smaller screen too: a pointer the change moves would end the saver.
    driver.value().warpTo(std::min(c.fromWidth, c.toWidth) - 100, std::min(c.fromHeight, c.toHeight) - 100);

    const std::vector<std::string>& environment = prefix.value().environment();
    auto started = ProgramProcess::start({ findOnPath("wine"), { kProgram, "/s" }, display, "", environment });
    ASSERT_TRUE(started) << started.error().message;
    ProgramProcess& saver = started.value();
    const auto window = driver.value().waitForWindow(kSaverName, 15s);
    ASSERT_TRUE(window) << window.error().message;
    ASSERT_TRUE(waitUntil([&] { return pixelAt(driver.value(), c.fromWidth - 14, 20) == kTint; }, 5s)) << "no glass";

    auto helper = ProgramProcess::start({ findOnPath("wine"), { kModeHelper, std::to_string(c.toWidth), std::to_string(c.toHeight) }, display, "", environment });
    ASSERT_TRUE(helper) << helper.error().message;
    const std::optional<int> changed = helper.value().waitForExit(30000ms);
    ASSERT_TRUE(changed.has_value()) << "the mode change did not finish";
    ASSERT_EQ(*changed, 0) << "Wine refused the mode change";

    EXPECT_TRUE(waitUntil(
        [&] {
            const auto shown = driver.value().waitForWindow(kSaverName, 0ms);
            return shown && shown.value().width == c.toWidth && shown.value().height == c.toHeight;
        },
        5s))
        << "the saver window did not take the new size";
    // What the screen gained shows the desktop (white) through the glass, not the window's back
    // colour (silver); the picture may leave its trail over it.
    const std::uint32_t wrong[] { 0xC0C0C0 };
    const MonitorArea right { c.fromWidth, 0, c.toWidth - c.fromWidth, c.toHeight };
    const MonitorArea below { 0, c.fromHeight, c.fromWidth, c.toHeight - c.fromHeight };
    for (const MonitorArea& strip : { right, below }) {
        if (strip.width <= 0 || strip.height <= 0)
            continue;
        std::string seen;
        EXPECT_TRUE(waitUntil([&] { return (seen = areaMostlyShows(readScreen(desktop.value()), strip, kTint, wrong)).empty(); }, 8s))
            << seen;
    }
    EXPECT_FALSE(saver.waitForExit(300ms).has_value()) << "the saver ended";
    driver.value().click(1);
    const std::optional<int> status = saver.waitForExit(5000ms);
    ASSERT_TRUE(status.has_value()) << "the saver is still running";
    EXPECT_EQ(*status, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, WineDisplayChangeTest,
    ::testing::Values(ModeChange { "smaller", 1024, 768, 800, 600 }, ModeChange { "larger", 800, 600, 1024, 768 }),
    [](const auto& testCase) { return ondessa::testing_support::caseName(testCase.param.what); });

} // namespace
