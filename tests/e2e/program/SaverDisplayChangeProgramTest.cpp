// The real program (vantor1) while the displays change under it, in a nested Xephyr: a screen
// that grows shows its new part through the glass, and when the RandR primary goes, the saver
// moves to the head that is primary now and both heads show their desktop through the glass.

// GoogleTest before Xlib: Xlib's macros (None, Bool, ...) would break its templates.
#include <gtest/gtest.h>

#include "tests/e2e/XTestDriver.h"
#include "tests/e2e/XvfbServer.h"
#include "tests/e2e/program/MonitorArea.h"
#include "tests/e2e/program/ProgramProcess.h"
#include "tests/e2e/program/ScreenReads.h"
#include "tests/e2e/program/TestDesktop.h"

#include <optional>

namespace {

using namespace ondessa::e2e;
using namespace std::chrono_literals;

constexpr const char* kProgram = ONDESSA_VANTOR1_PATH;
constexpr const char* kTitle = "Velora Screen Saver";

class SaverDisplayChangeTest : public ::testing::Test {
protected:
    void startServers(std::vector<std::string> heads, std::vector<std::string> extraArguments)
    {
        auto host = XvfbServer::start({ 1600, 1200, 24 });
        ASSERT_TRUE(host) << host.error().message;
        m_host.emplace(std::move(host).value());
        auto nested = XvfbServer::startNested({ m_host->displayName(), std::move(heads), std::move(extraArguments) });
        ASSERT_TRUE(nested) << nested.error().message;
        m_server.emplace(std::move(nested).value());
        auto opened = TestDesktop::open(m_server->displayName());
        ASSERT_TRUE(opened) << opened.error().message;
        m_desktop.emplace(std::move(opened).value());
        m_desktop->paintSolid(kWhite);
        auto connected = XTestDriver::connect(m_server->displayName());
        ASSERT_TRUE(connected) << connected.error().message;
        m_driver.emplace(std::move(connected).value());
    }

    // Starts the saver and returns once `glass` shows the desktop through the glass.
    void startSaver(MonitorArea glass)
    {
        auto started = ProgramProcess::start({ kProgram, { "/s" }, m_server->displayName() });
        ASSERT_TRUE(started) << started.error().message;
        m_program.emplace(std::move(started).value());
        ASSERT_TRUE(m_driver->waitForWindow(kTitle, 5000ms));
        ASSERT_TRUE(waitUntil([&] { return areaIs(readScreen(*m_desktop), glass, kTint); }, 5000ms)) << "no glass";
    }

    bool windowIs(MonitorArea area)
    {
        const auto window = m_driver->waitForWindow(kTitle, 100ms);
        return window && window.value().x == area.x && window.value().y == area.y && window.value().width == area.width
            && window.value().height == area.height;
    }

    void TearDown() override { m_program.reset(); }

    std::optional<XvfbServer> m_host;
    std::optional<XvfbServer> m_server;
    std::optional<TestDesktop> m_desktop;
    std::optional<XTestDriver> m_driver;
    std::optional<ProgramProcess> m_program;
};

TEST_F(SaverDisplayChangeTest, AGrownScreenShowsItsNewPartThroughTheGlass)
{
    startServers({ "800x600" }, { "-resizeable" });
    startSaver({ 400, 0, 400, 600 });
    ASSERT_TRUE(m_desktop->resizeScreen(1024, 768));
    EXPECT_TRUE(waitUntil([&] { return windowIs({ 0, 0, 1024, 768 }); }, 5000ms)) << "the window kept its size";
    // Silver (the window's back colour) or black there before.
    const auto newPartIsGlass = [&] {
        const ScreenImage screen = readScreen(*m_desktop);
        return areaIs(screen, { 800, 0, 224, 768 }, kTint) && areaIs(screen, { 0, 600, 1024, 168 }, kTint);
    };
    EXPECT_TRUE(waitUntil(newPartIsGlass, 5000ms)) << "the new part is not the desktop through the glass";
    EXPECT_FALSE(m_program->waitForExit(200ms).has_value()) << "the saver ended";
}

TEST_F(SaverDisplayChangeTest, WhenThePrimaryGoesTheSaverMovesToTheNewPrimaryAndBothHeadsShowTheGlass)
{
    startServers({ "800x600", "640x480" }, {});
    m_desktop->setMonitor("right", 800, 0, 640, 480, true);
    startSaver({ 0, 0, 800, 600 });
    EXPECT_TRUE(windowIs({ 800, 0, 640, 480 }));
    m_desktop->deleteMonitor("right");
    EXPECT_TRUE(waitUntil([&] { return windowIs({ 0, 0, 800, 600 }); }, 5000ms)) << "the saver stayed on the right head";
    // Where the right head's smaller snapshot left silver on the left head, and the right head
    // away from where the picture was.
    const auto bothHeadsAreGlass = [&] {
        const ScreenImage screen = readScreen(*m_desktop);
        return areaIs(screen, { 640, 0, 160, 600 }, kTint) && areaIs(screen, { 0, 480, 800, 120 }, kTint)
            && areaIs(screen, { 1200, 240, 240, 240 }, kTint);
    };
    EXPECT_TRUE(waitUntil(bothHeadsAreGlass, 5000ms)) << "a head does not show its desktop through the glass";
    EXPECT_FALSE(m_program->waitForExit(200ms).has_value()) << "the saver ended";
}

} // namespace
