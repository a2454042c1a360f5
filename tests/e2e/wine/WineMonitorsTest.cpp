// The Windows build (vantor1.scr) under Wine over two heads of one X screen: a nested Xephyr
// joins them with Xinerama and runs without RandR, since Wine reads the heads from RandR when
// it is there and Xephyr's RandR reports only the first. As natively, the picture stays on the
// primary head, the other shows its desktop through the glass, and input there ends the saver.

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

#include <optional>
#include <thread>

namespace {

using namespace ondessa::e2e;
using namespace std::chrono_literals;

constexpr MonitorArea kPrimary { 0, 0, 800, 600 };
constexpr MonitorArea kOther { 800, 0, 640, 480 };

// One host server, one nested server and one booted prefix for every test of the run.
struct WineHeads {
    XvfbServer host;
    XvfbServer heads;
    WinePrefix prefix;
};
std::optional<WineHeads>& wineHeads()
{
    static std::optional<WineHeads> shared;
    return shared;
}

class WineMonitorsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (wineHeads())
            return;
        auto host = XvfbServer::start({ 1600, 700, 24 });
        ASSERT_TRUE(host) << host.error().message;
        auto heads = XvfbServer::startNested({ host.value().displayName(), { "800x600", "640x480" }, { "-extension", "RANDR" } });
        ASSERT_TRUE(heads) << heads.error().message;
        auto prefix = WinePrefix::boot(heads.value().displayName());
        ASSERT_TRUE(prefix) << prefix.error().message;
        wineHeads().emplace(WineHeads { std::move(host).value(), std::move(heads).value(), std::move(prefix).value() });
    }

    void SetUp() override
    {
        ASSERT_TRUE(wineHeads()) << "no Wine desktop";
        auto opened = TestDesktop::open(display());
        ASSERT_TRUE(opened) << opened.error().message;
        m_desktop.emplace(std::move(opened).value());
        auto connected = XTestDriver::connect(display());
        ASSERT_TRUE(connected) << connected.error().message;
        m_driver.emplace(std::move(connected).value());
        m_desktop->paintSolid(kWhite);
    }

    void TearDown() override
    {
        m_program.reset();
        waitUntil([&] { return !m_driver->waitForWindow(kSaverName, 0ms); }, 5s);
    }

    static const std::string& display() { return wineHeads()->heads.displayName(); }
    XTestDriver& driver() { return *m_driver; }

    // Starts the saver with the pointer resting on the other head and returns once both heads
    // show the glass.
    void startSaver()
    {
        driver().warpTo(kOther.centreX(), kOther.centreY());
        std::vector<std::string> environment = wineHeads()->prefix.environment();
        auto started = ProgramProcess::start({ findOnPath("wine"), { kProgram, "/s" }, display(), "", environment });
        ASSERT_TRUE(started) << started.error().message;
        m_program.emplace(std::move(started).value());
        const auto saver = driver().waitForWindow(kSaverName, 15s);
        ASSERT_TRUE(saver) << saver.error().message;
        EXPECT_EQ(saver.value().x, kPrimary.x);
        EXPECT_EQ(saver.value().y, kPrimary.y);
        EXPECT_EQ(saver.value().width, kPrimary.width);
        EXPECT_EQ(saver.value().height, kPrimary.height);
        ASSERT_TRUE(waitUntil([&] { return areaIs(readScreen(*m_desktop), kOther, kTint); }, 5s))
            << "the other head is not behind the glass";
    }

    void warpOnOtherHead(int dx, int dy)
    {
        driver().warpTo(kOther.centreX() + dx, kOther.centreY() + dy);
        std::this_thread::sleep_for(30ms);
    }

    void expectEnds()
    {
        const std::optional<int> status = m_program->waitForExit(5000ms);
        ASSERT_TRUE(status.has_value()) << "the saver is still running";
        EXPECT_EQ(*status, 0);
        EXPECT_TRUE(waitUntil([&] { return readScreen(*m_desktop).at(kOther.x + 5, kOther.y + 5) == kWhite; }, 3s))
            << "the other head's cover stayed";
    }

    std::optional<TestDesktop> m_desktop;
    std::optional<XTestDriver> m_driver;
    std::optional<ProgramProcess> m_program;
};

TEST_F(WineMonitorsTest, ThePictureStaysOnThePrimaryAndAClickOnTheOtherHeadEndsIt)
{
    startSaver();
    std::this_thread::sleep_for(1500ms);
    const ScreenImage screen = readScreen(*m_desktop);
    EXPECT_TRUE(areaIs(screen, kOther, kTint)) << "the picture or its trail reached the other head";
    const PixelBox picture = boxOfPixelsOtherThan(screen, kTint);
    ASSERT_FALSE(picture.isEmpty()) << "no picture on the primary";
    EXPECT_LE(picture.right, kPrimary.x + kPrimary.width) << "the picture left the primary";
    driver().click(1);
    expectEnds();
}

TEST_F(WineMonitorsTest, TwoPixelMovesOnTheOtherHeadKeepItRunningAndAJumpThereEndsIt)
{
    startSaver();
    warpOnOtherHead(2, 0);
    warpOnOtherHead(2, 2);
    warpOnOtherHead(0, 2);
    warpOnOtherHead(0, 0);
    EXPECT_FALSE(m_program->waitForExit(300ms).has_value()) << "the saver ended";
    warpOnOtherHead(-40, 25);
    expectEnds();
}

} // namespace
