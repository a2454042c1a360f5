// The Windows build (vantor1.scr) under Wine takes 60 steps a second whatever the monitor's
// refresh rate, which Wine reads from the X server's mode and reports through
// EnumDisplaySettings. Each rate has a server and a prefix of its own: the mode is set before
// Wine reads it at boot.

// GoogleTest before Xlib: Xlib's macros (None, Bool, ...) would break its templates.
#include <gtest/gtest.h>

#include "tests/e2e/XTestDriver.h"
#include "tests/e2e/XvfbServer.h"
#include "tests/e2e/program/ProgramProcess.h"
#include "tests/e2e/program/ScreenReads.h"
#include "tests/e2e/program/TestDesktop.h"
#include "tests/e2e/wine/WinePrefix.h"
#include "tests/e2e/wine/WineSaverScreen.h"

#include <thread>

namespace {

using namespace ondessa::e2e;
using namespace std::chrono_literals;

class WinePaceTest : public ::testing::TestWithParam<double> { };

TEST_P(WinePaceTest, SixtyStepsASecondAtTheMonitorsRefreshRate)
{
    auto server = XvfbServer::start({ 1024, 768, 24 });
    ASSERT_TRUE(server) << server.error().message;
    const std::string& display = server.value().displayName();
    auto desktop = TestDesktop::open(display); // holds the mode for the test's length
    auto driver = XTestDriver::connect(display);
    ASSERT_TRUE(desktop && driver);
    ASSERT_TRUE(desktop.value().showRefreshRate(GetParam()));
    auto prefix = WinePrefix::boot(display);
    ASSERT_TRUE(prefix) << prefix.error().message;
    desktop.value().paintSolid(kWhite);
    driver.value().moveTo(1000, 740);

    auto started = ProgramProcess::start({ findOnPath("wine"), { kProgram, "/s" }, display, "", prefix.value().environment() });
    ASSERT_TRUE(started) << started.error().message;
    ProgramProcess& saver = started.value();
    ASSERT_TRUE(driver.value().waitForWindow(kSaverName, 15s));
    ASSERT_TRUE(waitUntil([&] { return pixelAt(driver.value(), 1010, 20) == kTint; }, 5s)) << "no glass";

    const PictureEdge first = readPictureEdge(desktop.value(), kTint);
    std::this_thread::sleep_for(2s);
    const PictureEdge last = readPictureEdge(desktop.value(), kTint);
    ASSERT_LT(last.right, 1024) << "the picture reached the right edge: the count says nothing";
    // Within a few steps of 60: the machine is shared and the reads take time of their own.
    EXPECT_GE(stepsPerSecond(first, last), 55);
    EXPECT_LE(stepsPerSecond(first, last), 65);

    driver.value().click(1);
    EXPECT_TRUE(saver.waitForExit(5000ms).has_value()) << "the saver is still running";
}

INSTANTIATE_TEST_SUITE_P(Rates, WinePaceTest, ::testing::Values(60.0, 144.0, 240.0),
    [](const ::testing::TestParamInfo<double>& rate) { return "Hz" + std::to_string(int(rate.param)); });

} // namespace
