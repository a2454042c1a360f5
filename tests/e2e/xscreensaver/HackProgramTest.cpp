// The program as a screen-saver hack in a window the test owns, as XScreenSaver's settings run
// its preview: `--window-id ID` on a 565x317 child window, the daemon's screenshot named on that
// window. It draws there at that size, takes no grab, changes no cursor, ignores input, follows
// the window's size, and ends cleanly on a signal.

// GoogleTest before Xlib: Xlib's macros (None, Bool, ...) would break its templates.
#include <gtest/gtest.h>

#include "tests/e2e/XTestDriver.h"
#include "tests/e2e/XvfbServer.h"
#include "tests/e2e/program/MonitorArea.h"
#include "tests/e2e/program/ProgramProcess.h"
#include "tests/e2e/program/ScreenReads.h"
#include "tests/e2e/program/TestDesktop.h"
#include "tests/e2e/xscreensaver/SharedMemory.h"
#include "tests/e2e/xscreensaver/TestScreen.h"
#include "tests/support/TestCaseName.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

using namespace ondessa::e2e;
using namespace std::chrono_literals;

constexpr const char* kProgram = ONDESSA_VANTOR1_PATH;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kGreenTint = 0x00D200; // green through the glass
constexpr std::uint32_t kSilver = 0xC0C0C0; // the saver window's back colour
constexpr std::uint32_t kParentColour = 0x202020;
// The preview's parent and its child, the window the hack is given, in root coordinates.
constexpr int kParentX = 10, kParentY = 10, kParentWidth = 1000, kParentHeight = 700;
constexpr int kChildX = 60, kChildY = 80, kChildWidth = 565, kChildHeight = 317;
constexpr int kLeft = kParentX + kChildX, kTop = kParentY + kChildY; // the child on the root

class HackWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string failure = m_screen.start({ 1024, 768, 24 });
        ASSERT_EQ(failure, "");

        Display* x = m_desktop->display();
        const ::Window root = DefaultRootWindow(x);
        m_parent = XCreateSimpleWindow(x, root, kParentX, kParentY, kParentWidth, kParentHeight, 0, 0, kParentColour);
        m_child = XCreateSimpleWindow(x, m_parent, kChildX, kChildY, kChildWidth, kChildHeight, 0, 0, 0x000000);
        XMapWindow(x, m_child);
        XMapWindow(x, m_parent);
        XSync(x, False);
        m_home = std::filesystem::temp_directory_path() / ("vantor1-hack-home-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_home);
        // As if the user ticked "Grab desktop images": Debian's own defaults say no.
        writeSettings("grabDesktopImages:\tTrue\n");
    }

    void TearDown() override
    {
        m_program.reset();
        std::filesystem::remove_all(m_home);
    }

    const std::string& display() const { return m_screen.server->displayName(); }
    std::uint32_t pixel(int x, int y) { return pixelAt(*m_driver, x, y); }

    // What the daemon does before blanking: a screenshot of the root, named on the window. Here
    // it is green but for white under the child, so a misplaced part shows green through the glass.
    void nameScreenshot()
    {
        Display* x = m_desktop->display();
        const ::Window root = DefaultRootWindow(x);
        const Pixmap screenshot = XCreatePixmap(x, root, 1024, 768, 24);
        const GC gc = XCreateGC(x, screenshot, 0, nullptr);
        XSetForeground(x, gc, kGreen);
        XFillRectangle(x, screenshot, gc, 0, 0, 1024, 768);
        XSetForeground(x, gc, kWhite);
        XFillRectangle(x, screenshot, gc, kLeft, kTop, kChildWidth, kChildHeight);
        XFreeGC(x, gc);
        const Atom property = XInternAtom(x, "_SCREENSAVER_SCREENSHOT", False);
        XChangeProperty(x, m_child, property, XA_PIXMAP, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&screenshot), 1);
        XSync(x, False);
    }

    void writeSettings(const std::string& text) { std::ofstream(m_home / ".xscreensaver") << text; }

    std::string hexadecimal(unsigned long window) const
    {
        std::ostringstream text;
        text << "0x" << std::hex << window;
        return text.str();
    }

    // Started as the preview starts a hack: the child on the command line, the daemon's window
    // (here the parent) in the environment.
    ProgramProcess startHack(std::vector<std::string> arguments, std::string errorPath = {})
    {
        auto started = ProgramProcess::start({ kProgram, std::move(arguments), display(), std::move(errorPath),
            { "HOME=" + m_home.string(), "XSCREENSAVER_WINDOW=" + hexadecimal(m_parent) } });
        if (!started) {
            ADD_FAILURE() << started.error().message;
            std::abort();
        }
        return std::move(started).value();
    }

    void startOnChild() { m_program.emplace(startHack({ "--window-id", hexadecimal(m_child) })); }

    // The child's right edge, which the picture (starting at the left) reaches last.
    bool backdropShows(std::uint32_t colour)
    {
        return waitUntil([&] { return pixel(kLeft + kChildWidth - 4, kTop + kChildHeight / 2) == colour; }, 8000ms);
    }

    // Pixels of the bouncing picture (neither backdrop nor window background) in a band of the
    // child's rows.
    int picturePixels(int fromRow, int toRow)
    {
        const ScreenImage screen = readScreen(*m_desktop);
        int count = 0;
        for (int y = kTop + fromRow; y < kTop + toRow; ++y)
            for (int x = kLeft; x < kParentX + kParentWidth; ++x) {
                const std::uint32_t value = screen.at(x, y);
                count += value != kTint && value != 0 && value != kWhite && value != kParentColour && value != 0xFFFFFFFFu;
            }
        return count;
    }

    TestScreen m_screen;
    std::optional<TestDesktop>& m_desktop = m_screen.desktop;
    std::optional<XTestDriver>& m_driver = m_screen.driver;
    std::optional<ProgramProcess> m_program;
    ::Window m_parent = 0;
    ::Window m_child = 0;
    std::filesystem::path m_home;
};

struct BackdropCase {
    const char* what;
    bool screenshot;
    const char* settings; // ~/.xscreensaver; the system's app-defaults are Debian's
    std::uint32_t backdrop;
};

constexpr const char* kAppDefaults = "/etc/X11/app-defaults/XScreenSaver";

class HackBackdropTest : public HackWindowTest, public ::testing::WithParamInterface<BackdropCase> { };

TEST_P(HackBackdropTest, TheWindowShowsItsPartOfTheScreenshotThroughTheGlassOrBlackAndThePicture)
{
    const BackdropCase& c = GetParam();
    std::ifstream appDefaults(kAppDefaults);
    const std::string defaults((std::istreambuf_iterator<char>(appDefaults)), std::istreambuf_iterator<char>());
    ASSERT_NE(defaults.find("*grabDesktopImages:\tFalse"), std::string::npos)
        << kAppDefaults << " is not Debian's (scripts/setup.sh installs xscreensaver)";
    if (c.screenshot)
        nameScreenshot();
    if (c.settings)
        writeSettings(c.settings);
    else
        std::filesystem::remove(m_home / ".xscreensaver");
    startOnChild();
    // The picture first: before the hack draws, the window shows its own black.
    EXPECT_TRUE(waitUntil([&] { return picturePixels(0, kChildHeight) > 10000; }, 8000ms)) << "no picture in the window";
    EXPECT_TRUE(backdropShows(c.backdrop)) << std::hex << pixel(kLeft + kChildWidth - 4, kTop + kChildHeight / 2);
    EXPECT_EQ(pixel(kLeft - 5, kTop + 5), kParentColour) << "drawn outside the window it was given";
}

INSTANTIATE_TEST_SUITE_P(Sources, HackBackdropTest,
    ::testing::Values(BackdropCase { "screenshot", true, "timeout: 0:10:00\ngrabDesktopImages:\tTrue\n", kTint },
        BackdropCase { "grabDesktopImages_off", true, "mode:\t\tone\ngrabDesktopImages:\tFalse\n", 0x000000 },
        BackdropCase { "no_line_takes_the_app_defaults", true, "timeout: 0:10:00\n", 0x000000 },
        BackdropCase { "no_user_file_takes_the_app_defaults", true, nullptr, 0x000000 },
        BackdropCase { "no_screenshot", false, "grabDesktopImages:\tTrue\n", 0x000000 }),
    [](const auto& testCase) { return ondessa::testing_support::caseName(testCase.param.what); });

// The daemon (or the preview's owner) holds the input: the hack takes none, shows the cursor it
// finds, ends on no input, runs once per window (but in every window), and follows the
// window's size.
TEST_F(HackWindowTest, TakesNoGrabIgnoresInputRunsOncePerWindowAndFollowsTheWindowsSize)
{
    nameScreenshot();
    m_program.emplace(startHack({ "-window-id", std::to_string(m_child) })); // decimal, one dash
    ASSERT_TRUE(backdropShows(kTint));

    Display* x = m_desktop->display();
    EXPECT_EQ(XGrabKeyboard(x, m_parent, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
    EXPECT_EQ(XGrabPointer(x, m_parent, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime), GrabSuccess);
    XUngrabKeyboard(x, CurrentTime);
    XUngrabPointer(x, CurrentTime);
    XSync(x, False);

    m_driver->moveTo(kLeft + 100, kTop + 100);
    const auto hidden = m_driver->cursorHidden();
    ASSERT_TRUE(hidden) << hidden.error().message;
    EXPECT_FALSE(hidden.value()) << "the cursor was hidden over the window";
    m_driver->moveTo(kLeft + 400, kTop + 250);
    m_driver->click(1);
    ASSERT_TRUE(m_driver->key("a"));
    EXPECT_FALSE(m_program->waitForExit(500ms).has_value()) << "input ended the hack";

    ProgramProcess second = startHack({ "--window-id", hexadecimal(m_child) });
    const std::optional<int> secondStatus = second.waitForExit(5000ms);
    ASSERT_TRUE(secondStatus.has_value()) << "a second hack runs in the same window";
    EXPECT_EQ(*secondStatus, 0);
    EXPECT_TRUE(m_program->running());
    // Another window (another monitor's) gets a hack of its own; this one lies clear of the
    // rows looked at below.
    const ::Window another = XCreateSimpleWindow(x, DefaultRootWindow(x), 850, 10, 150, 100, 0, 0, 0x000000);
    XMapRaised(x, another);
    XSync(x, False);
    ProgramProcess onAnotherWindow = startHack({ "--window-id", hexadecimal(another) });
    EXPECT_FALSE(onAnotherWindow.waitForExit(2000ms).has_value()) << "a hack in another window ended at once";

    // Taller: the picture now bounces down into rows the window did not have.
    ASSERT_EQ(picturePixels(kChildHeight + 100, kChildHeight + 280), 0);
    XResizeWindow(x, m_child, 900, 600);
    XSync(x, False);
    EXPECT_TRUE(waitUntil([&] { return picturePixels(kChildHeight + 100, kChildHeight + 280) > 5000; }, 10000ms))
        << "the picture stayed in the window's first size";
}

struct GrownWindowCase {
    const char* what;
    bool screenshot;
    std::uint32_t newPart; // what the window's new part shows
};

class HackGrownWindowTest : public HackWindowTest, public ::testing::WithParamInterface<GrownWindowCase> { };

// The daemon (or the preview) enlarges the window: its new part shows the screenshot's pixels
// there through the glass, as the rest does, never the window's back colour.
TEST_P(HackGrownWindowTest, TheNewPartShowsTheScreenshotThroughTheGlass)
{
    const GrownWindowCase& c = GetParam();
    if (c.screenshot)
        nameScreenshot();
    startOnChild();
    ASSERT_TRUE(backdropShows(c.screenshot ? kTint : 0x000000));

    constexpr int kGrownWidth = 900, kGrownHeight = 600;
    XResizeWindow(m_desktop->display(), m_child, kGrownWidth, kGrownHeight);
    XSync(m_desktop->display(), False);
    // The picture leaves its trail over the new part as it bounces through: most of each strip
    // shows the screenshot through the glass, none of it the back colour or the bare screenshot.
    const std::uint32_t wrong[] { kSilver, kGreen };
    const MonitorArea right { kLeft + kChildWidth, kTop, kGrownWidth - kChildWidth, kGrownHeight };
    const MonitorArea below { kLeft, kTop + kChildHeight, kChildWidth, kGrownHeight - kChildHeight };
    for (const MonitorArea& strip : { right, below }) {
        std::string seen;
        EXPECT_TRUE(waitUntil([&] { return (seen = areaMostlyShows(readScreen(*m_desktop), strip, c.newPart, wrong)).empty(); }, 5000ms))
            << seen;
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, HackGrownWindowTest,
    ::testing::Values(GrownWindowCase { "screenshot", true, kGreenTint }, GrownWindowCase { "no_screenshot", false, 0x000000 }),
    [](const auto& testCase) { return ondessa::testing_support::caseName(testCase.param.what); });

// Atoms live as long as the server: however many windows the hack is given, by however many
// clients, it must not name new ones for each.
int atomCount(Display* x)
{
    // Atoms are numbered from 1 without gaps; the first number with no name ends them.
    static bool missing = false;
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent* error) {
        missing = error->error_code == BadAtom;
        return 0;
    });
    int count = 0;
    for (;; ++count) {
        missing = false;
        char* name = XGetAtomName(x, Atom(count + 1));
        if (name)
            XFree(name);
        if (!name || missing)
            break;
    }
    XSetErrorHandler(previous);
    return count;
}

TEST_F(HackWindowTest, WindowAfterWindowOfSeveralClientsLeavesNoNewAtomsBehind)
{
    // Two windows of each of two clients, all open till the end, so every window has a number
    // of its own.
    Display* x = m_desktop->display();
    std::vector<Display*> clients;
    std::vector<::Window> windows;
    for (int client = 0; client < 2; ++client) {
        clients.push_back(XOpenDisplay(display().c_str()));
        ASSERT_NE(clients.back(), nullptr);
        for (int window = 0; window < 2; ++window)
            windows.push_back(XCreateSimpleWindow(clients.back(), DefaultRootWindow(clients.back()), 700, 450, 300, 200, 0, 0, 0x000000));
        XSync(clients.back(), False);
    }
    int atomsAfterFirst = 0;
    for (std::size_t run = 0; run < windows.size(); ++run) {
        Display* client = clients[run / 2];
        XMapRaised(client, windows[run]);
        XSync(client, False);
        ProgramProcess hack = startHack({ "--window-id", hexadecimal(windows[run]) });
        EXPECT_TRUE(waitUntil([&] { return pixel(700 + 20, 450 + 20) != 0x000000; }, 8000ms))
            << "run " << run << ": nothing drawn";
        kill(hack.processId(), SIGTERM);
        EXPECT_EQ(hack.waitForExit(3000ms), std::optional<int>(0)) << "run " << run;
        XUnmapWindow(client, windows[run]);
        XSync(client, False);
        if (run == 0)
            atomsAfterFirst = atomCount(x);
        else
            EXPECT_EQ(atomCount(x), atomsAfterFirst) << "run " << run << " named new atoms";
    }
    for (Display* client : clients)
        XCloseDisplay(client);
}

// Started together in one window (a daemon restarting a hack, or two daemons): one draws, the
// other ends at once.
TEST_F(HackWindowTest, OfHacksStartedTogetherInOneWindowOneRuns)
{
    std::vector<ProgramProcess> hacks;
    hacks.reserve(3);
    for (int index = 0; index < 3; ++index)
        hacks.push_back(startHack({ "--window-id", hexadecimal(m_child) }));
    const auto runningCount = [&] {
        int count = 0;
        for (ProgramProcess& hack : hacks)
            count += hack.running();
        return count;
    };
    EXPECT_TRUE(waitUntil([&] { return runningCount() == 1; }, 8000ms)) << runningCount() << " hacks kept running";
    EXPECT_TRUE(waitUntil([&] { return picturePixels(0, kChildHeight) > 10000; }, 8000ms)) << "none draws";
    EXPECT_EQ(runningCount(), 1);
    for (ProgramProcess& hack : hacks) {
        if (!hack.running()) {
            EXPECT_EQ(hack.waitForExit(0ms), std::optional<int>(0));
        }
    }
}

class HackSignalTest : public HackWindowTest, public ::testing::WithParamInterface<int> { };

TEST_P(HackSignalTest, EndsAtOnceAndCleanlyLeavingTheWindowAndNoSharedMemory)
{
    nameScreenshot();
    startOnChild();
    ASSERT_TRUE(backdropShows(kTint));
    const pid_t hack = m_program->processId();
    ASSERT_EQ(kill(hack, GetParam()), 0);
    const std::optional<int> status = m_program->waitForExit(1500ms);
    ASSERT_TRUE(status.has_value()) << "still running after the signal";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(sharedSegmentsCreatedBy(hack), 0);
    XWindowAttributes attributes {};
    EXPECT_NE(XGetWindowAttributes(m_desktop->display(), m_child, &attributes), 0) << "the given window went with the hack";
    EXPECT_EQ(attributes.map_state, IsViewable);
}

INSTANTIATE_TEST_SUITE_P(Signals, HackSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
    [](const auto& testCase) { return std::string(sigabbrev_np(testCase.param)); });

struct BadCommandLine {
    const char* what;
    std::vector<std::string> arguments;
    const char* environmentWindow; // XSCREENSAVER_WINDOW; null: not set
    const char* message; // the start of the one line on stderr
};

class HackCommandLineTest : public HackWindowTest, public ::testing::WithParamInterface<BadCommandLine> { };

TEST_P(HackCommandLineTest, ABadWindowEndsWithOneLineAndStatusOneDrawingNothing)
{
    const BadCommandLine& c = GetParam();
    const std::string errors = (m_home / "stderr").string();
    std::vector<std::string> environment { "HOME=" + m_home.string() };
    if (c.environmentWindow)
        environment.push_back(std::string("XSCREENSAVER_WINDOW=") + c.environmentWindow);
    auto started = ProgramProcess::start({ kProgram, c.arguments, display(), errors, environment });
    ASSERT_TRUE(started) << started.error().message;
    const std::optional<int> status = started.value().waitForExit(5000ms);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 1);
    std::ifstream file(errors);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(c.message)) << lines[0];
    EXPECT_EQ(pixel(kLeft + 10, kTop + 10), 0x000000u) << "drawn into the window";
    EXPECT_FALSE(m_driver->keyboardGrabbed());
}

INSTANTIATE_TEST_SUITE_P(Lines, HackCommandLineTest,
    ::testing::Values(
        BadCommandLine { "missing_id", { "--window-id" }, nullptr,
            "vantor1: --window-id needs a window id (hexadecimal 0x... or decimal)" },
        BadCommandLine { "garbage", { "--window-id", "0x12zz" }, nullptr,
            "vantor1: --window-id '0x12zz' is not a window id (hexadecimal 0x... or decimal)" },
        BadCommandLine { "negative", { "-window-id", "-5" }, nullptr, "vantor1: -window-id '-5' is not a window id" },
        BadCommandLine { "zero", { "--root", "-window-id", "0" }, nullptr, "vantor1: -window-id 0 names no window" },
        BadCommandLine { "no_such_window", { "--window-id", "0x1fffffff" }, nullptr,
            "vantor1: there is no window 0x1fffffff on display ':" },
        BadCommandLine { "garbage_in_the_environment", { "--root" }, "junk",
            "vantor1: XSCREENSAVER_WINDOW 'junk' is not a window id (hexadecimal 0x... or decimal)" },
        BadCommandLine { "unknown_option", { "--root", "--fps" }, "0x200001",
            "vantor1: unknown option '--fps' (a screen-saver hack takes --root or --window-id ID)" }),
    [](const auto& testCase) { return ondessa::testing_support::caseName(testCase.param.what); });

} // namespace
