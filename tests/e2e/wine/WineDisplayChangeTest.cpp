// The Windows build (vantor1.scr) under Wine when the display mode changes while it runs: a
// helper program changes it as a control panel would (ChangeDisplaySettingsExW), Wine sets the
// new size through RandR and tells every window (WM_DISPLAYCHANGE), and the saver's window takes
// the new size and keeps running. Xvfb cannot change its mode, so the screen is a resizeable
// nested Xephyr, on a server of its own: the change would spoil a shared one.

// GoogleTest before Xlib: Xlib's macros (None, Bool, ...) would break its templates.
#include <gtest/gtest.h>

#include "tests/e2e/XTestDriver.h"
#include "tests/e2e/XvfbServer.h"
#include "tests/e2e/program/ProgramProcess.h"
#include "tests/e2e/program/ScreenReads.h"
#include "tests/e2e/program/TestDesktop.h"
#include "tests/e2e/wine/WinePrefix.h"
#include "tests/e2e/wine/WineSaverScreen.h"

namespace {

using namespace ondessa::e2e;
using namespace std::chrono_literals;

constexpr const char* kModeHelper = ONDESSA_DISPLAY_MODE_HELPER;

TEST(WineDisplayChangeTest, AfterTheModeChangesTheSaverCoversTheNewScreenAndKeepsRunning)
{
    auto host = XvfbServer::start({ 1280, 1024, 24 });
    ASSERT_TRUE(host) << host.error().message;
    auto nested = XvfbServer::startNested({ host.value().displayName(), { "1024x768" }, { "-resizeable" } });
    ASSERT_TRUE(nested) << nested.error().message;
    const std::string& display = nested.value().displayName();
    auto prefix = WinePrefix::boot(display);
    ASSERT_TRUE(prefix) << prefix.error().message;
    auto desktop = TestDesktop::open(display);
    auto driver = XTestDriver::connect(display);
    ASSERT_TRUE(desktop && driver);
    desktop.value().paintSolid(kWhite);
    // Inside the smaller screen too: a pointer the change moves would end the saver.
    driver.value().warpTo(700, 500);

    const std::vector<std::string>& environment = prefix.value().environment();
    auto started = ProgramProcess::start({ findOnPath("wine"), { kProgram, "/s" }, display, "", environment });
    ASSERT_TRUE(started) << started.error().message;
    ProgramProcess& saver = started.value();
    const auto window = driver.value().waitForWindow(kSaverName, 15s);
    ASSERT_TRUE(window) << window.error().message;
    ASSERT_TRUE(waitUntil([&] { return pixelAt(driver.value(), 1010, 20) == kTint; }, 5s)) << "no glass";

    auto helper = ProgramProcess::start({ findOnPath("wine"), { kModeHelper, "800", "600" }, display, "", environment });
    ASSERT_TRUE(helper) << helper.error().message;
    const std::optional<int> changed = helper.value().waitForExit(30000ms);
    ASSERT_TRUE(changed.has_value()) << "the mode change did not finish";
    ASSERT_EQ(*changed, 0) << "Wine refused the mode change";

    EXPECT_TRUE(waitUntil(
        [&] {
            const auto shown = driver.value().waitForWindow(kSaverName, 0ms);
            return shown && shown.value().width == 800 && shown.value().height == 600;
        },
        5s))
        << "the saver window did not take the new size";
    EXPECT_FALSE(saver.waitForExit(300ms).has_value()) << "the saver ended";
    driver.value().click(1);
    const std::optional<int> status = saver.waitForExit(5000ms);
    ASSERT_TRUE(status.has_value()) << "the saver is still running";
    EXPECT_EQ(*status, 0);
}

} // namespace
