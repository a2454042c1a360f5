// The real program (vantor1) with more than one monitor: heads side by side on one X screen
// (a nested Xephyr joins them with Xinerama), a second head of another size, and two X screens.
// The picture stays on the primary head; the other shows its desktop through the glass with
// no cursor, and input there ends the saver as input anywhere does.

// GoogleTest before Xlib: Xlib's macros (None, Bool, ...) would break its templates.
#include <gtest/gtest.h>

#include "tests/e2e/XTestDriver.h"
#include "tests/e2e/XvfbServer.h"
#include "tests/e2e/program/MonitorArea.h"
#include "tests/e2e/program/ProgramProcess.h"
#include "tests/e2e/program/ScreenReads.h"
#include "tests/e2e/program/TestDesktop.h"

#include <optional>
#include <thread>

namespace {

using namespace ondessa::e2e;
using namespace std::chrono_literals;

constexpr const char* kProgram = ONDESSA_VANTOR1_PATH;

struct Layout {
    const char* name;
    std::vector<std::string> heads; // one X screen of these heads side by side (nested Xephyr)
    std::vector<std::string> screens; // else: these X screens (Xvfb), each one head
    MonitorArea primary; // on screen 0
    MonitorArea other; // on screen `otherScreen`
    int otherScreen;
};

class SaverMonitorsTest : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override
    {
        const Layout& layout = GetParam();
        if (!layout.heads.empty()) {
            auto host = XvfbServer::start({ 1600, 700, 24 });
            ASSERT_TRUE(host) << host.error().message;
            m_host.emplace(std::move(host).value());
            auto nested = XvfbServer::startNested({ m_host->displayName(), layout.heads, {} });
            ASSERT_TRUE(nested) << nested.error().message;
            m_server.emplace(std::move(nested).value());
        } else {
            XvfbOptions options { 0, 0, 24 };
            std::sscanf(layout.screens[0].c_str(), "%dx%d", &options.width, &options.height);
            options.moreScreens.assign(layout.screens.begin() + 1, layout.screens.end());
            auto server = XvfbServer::start(options);
            ASSERT_TRUE(server) << server.error().message;
            m_server.emplace(std::move(server).value());
        }
        for (int screen = 0; screen <= layout.otherScreen; ++screen) {
            auto opened = TestDesktop::open(m_server->displayName() + "." + std::to_string(screen));
            ASSERT_TRUE(opened) << opened.error().message;
            m_desktops.emplace_back(std::move(opened).value()).paintSolid(kWhite);
        }
        auto connected = XTestDriver::connect(m_server->displayName());
        ASSERT_TRUE(connected) << connected.error().message;
        m_driver.emplace(std::move(connected).value());
    }

    void TearDown() override { m_program.reset(); }

    TestDesktop& otherDesktop() { return m_desktops.at(std::size_t(GetParam().otherScreen)); }
    XTestDriver& driver() { return *m_driver; }

    // Starts the saver with the pointer resting on the other head, and returns once both heads
    // show the glass.
    void startSaver()
    {
        const Layout& layout = GetParam();
        driver().warpTo(layout.other.centreX(), layout.other.centreY(), layout.otherScreen);
        auto started = ProgramProcess::start({ kProgram, { "/s" }, m_server->displayName() });
        ASSERT_TRUE(started) << started.error().message;
        m_program.emplace(std::move(started).value());
        const auto window = driver().waitForWindow("Velora Screen Saver", 5000ms);
        ASSERT_TRUE(window) << window.error().message;
        EXPECT_EQ(window.value().x, layout.primary.x);
        EXPECT_EQ(window.value().y, layout.primary.y);
        EXPECT_EQ(window.value().width, layout.primary.width);
        EXPECT_EQ(window.value().height, layout.primary.height);
        ASSERT_TRUE(waitUntil([&] { return otherHeadIsGlass(); }, 5000ms)) << "the other head is not behind the glass";
    }

    // The other head shows the white desktop through the glass.
    bool otherHeadIsGlass() { return areaIs(readScreen(otherDesktop()), GetParam().other, kTint); }

    void warpOnOtherHead(int dx, int dy)
    {
        const Layout& layout = GetParam();
        driver().warpTo(layout.other.centreX() + dx, layout.other.centreY() + dy, layout.otherScreen);
        std::this_thread::sleep_for(30ms);
    }

    void expectStillRunning() { EXPECT_FALSE(m_program->waitForExit(300ms).has_value()) << "the saver ended"; }

    void expectEnds()
    {
        const std::optional<int> status = m_program->waitForExit(5000ms);
        ASSERT_TRUE(status.has_value()) << "the saver is still running";
        EXPECT_EQ(*status, 0);
        EXPECT_TRUE(driver().waitForWindowGone("Velora Screen Saver", 2000ms));
        EXPECT_TRUE(waitUntil([&] { return readScreen(otherDesktop()).at(GetParam().other.x + 5, GetParam().other.y + 5) == kWhite; },
            2000ms))
            << "the other head's cover stayed";
    }

    std::optional<XvfbServer> m_host;
    std::optional<XvfbServer> m_server;
    std::vector<TestDesktop> m_desktops;
    std::optional<XTestDriver> m_driver;
    std::optional<ProgramProcess> m_program;
};

TEST_P(SaverMonitorsTest, ThePictureStaysOnThePrimaryAndAClickOnTheOtherHeadEndsIt)
{
    startSaver();
    std::this_thread::sleep_for(1500ms); // the picture travels right for a while
    EXPECT_TRUE(otherHeadIsGlass()) << "the picture or its trail reached the other head";
    const ScreenImage primary = readScreen(m_desktops.front());
    const PixelBox picture = boxOfPixelsOtherThan(primary, kTint);
    ASSERT_FALSE(picture.isEmpty()) << "no picture on the primary";
    const MonitorArea& area = GetParam().primary;
    if (GetParam().otherScreen == 0) {
        EXPECT_LE(picture.right, area.x + area.width) << "the picture left the primary";
    }
    const auto hidden = driver().cursorHidden();
    ASSERT_TRUE(hidden) << hidden.error().message;
    EXPECT_TRUE(hidden.value()) << "the cursor shows over the other head";

    driver().click(1);
    expectEnds();
}

TEST_P(SaverMonitorsTest, TwoPixelMovesOnTheOtherHeadKeepItRunningAndAJumpThereEndsIt)
{
    startSaver();
    warpOnOtherHead(2, 0);
    warpOnOtherHead(2, 2);
    warpOnOtherHead(0, 2);
    warpOnOtherHead(0, 0);
    expectStillRunning();
    warpOnOtherHead(-40, 25);
    expectEnds();
}

INSTANTIATE_TEST_SUITE_P(Layouts, SaverMonitorsTest,
    ::testing::Values(Layout { "TwoHeadsSideBySide", { "800x600", "800x600" }, {}, { 0, 0, 800, 600 }, { 800, 0, 800, 600 }, 0 },
        Layout { "ASecondHeadOfAnotherSize", { "800x600", "640x480" }, {}, { 0, 0, 800, 600 }, { 800, 0, 640, 480 }, 0 },
        Layout { "TwoXScreens", {}, { "800x600", "640x480x24" }, { 0, 0, 800, 600 }, { 0, 0, 640, 480 }, 1 }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
