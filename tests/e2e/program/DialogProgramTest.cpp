// The settings dialog ("vantor1 /C") on a private Xvfb, driven and observed from outside: where
// it opens and what it looks like, what ends it, that covering it repaints the same picture, and
// what the web-site button does with and without a connection.
//
// The test server has no window manager unless a test starts openbox on it.

// GoogleTest and the program's own headers before Xlib: Xlib's macros (None, Bool, True, ...)
// would break their declarations.
#include <gtest/gtest.h>

#include "platform/backends/headless/HeadlessBackend.h"
#include "platform/forms/Runtime.h"
#include "tests/support/TestIdentity.h"
#include "startup/modScreenSaver.h"

#include "tests/e2e/XTestDriver.h"
#include "tests/e2e/XvfbServer.h"
#include "tests/e2e/program/ProgramProcess.h"
#include "tests/e2e/program/RecordingOpener.h"
#include "tests/e2e/program/ScreenReads.h"
#include "tests/e2e/program/TestDesktop.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace ondessa::e2e;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kProgram = ONDESSA_VANTOR1_PATH;
constexpr const char* kDialogName = "Tarnik ScreenSaver";
constexpr const char* kMessageName = "Visiting Quillet web page";
constexpr const char* kAddress = "http://www.holvenar.example/hi/quillet";
constexpr std::uint32_t kDesktop = 0xFFFFFF;
constexpr std::uint32_t kBand = 0xFF8080;
constexpr std::uint32_t kPink = 0xFFC0FF;

struct Box {
    int x, y, width, height;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
};

// 2265, 2805, 5010 x 1995 twips at 15 twips a pixel; the controls in dialog pixels.
constexpr Box kDialog { 151, 187, 334, 133 };
constexpr Box kWebSiteButton { 8, 104, 249, 21 };
constexpr Box kOkButton { 264, 104, 61, 21 };
constexpr Box kBandLabel { 8, 80, 313, 17 };
constexpr Box kTitleLabel { 56, 16, 257, 17 };
constexpr Box kDateLabel { 56, 40, 201, 17 };
constexpr Box kControls[] = { kWebSiteButton, kOkButton, kBandLabel, kTitleLabel, kDateLabel };
constexpr int kTileWidth = 59;
constexpr int kTileHeight = 80;

bool isRed(std::uint32_t rgb)
{
    return (rgb >> 16 & 0xFF) >= 0xC0 && (rgb >> 8 & 0xFF) <= 0x40 && (rgb & 0xFF) <= 0x40;
}

bool underAControl(int x, int y)
{
    return std::any_of(std::begin(kControls), std::end(kControls), [&](const Box& box) { return box.contains(x, y); });
}

// The kernel's IPv4 table has a default route that is up.
bool hostHasDefaultRoute()
{
    std::ifstream table("/proc/net/route");
    std::string line;
    std::getline(table, line); // the header
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string interface, destination, gateway, flags;
        if (fields >> interface >> destination >> gateway >> flags && destination == "00000000"
            && (std::strtoul(flags.c_str(), nullptr, 16) & 1) != 0)
            return true;
    }
    return false;
}

class DialogProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto server = XvfbServer::start({ 1024, 768, 24 });
        ASSERT_TRUE(server) << server.error().message;
        m_server.emplace(std::move(server).value());
        auto opened = TestDesktop::open(m_server->displayName());
        ASSERT_TRUE(opened) << opened.error().message;
        m_desktop.emplace(std::move(opened).value());
        auto connected = XTestDriver::connect(m_server->displayName());
        ASSERT_TRUE(connected) << connected.error().message;
        m_driver.emplace(std::move(connected).value());

        desktop().paintSolid(kDesktop);
        driver().moveTo(1000, 740); // clear of the dialog and of a message box in the middle
    }

    void TearDown() override
    {
        m_program.reset(); // kills a dialog a failed check left open, before its display goes
        m_windowManager.reset();
    }

    // Openbox, as Debian ships it, managing the test server until the test ends.
    void startWindowManager()
    {
        auto started = ProgramProcess::start({ "/usr/bin/openbox", { "--sm-disable" }, m_server->displayName(), "/dev/null" });
        ASSERT_TRUE(started) << started.error().message;
        m_windowManager.emplace(std::move(started).value());
        const unsigned long root = DefaultRootWindow(desktop().display());
        ASSERT_TRUE(waitUntil([&] { return !desktop().longProperty(root, "_NET_SUPPORTING_WM_CHECK").empty(); }, 10000ms))
            << "openbox did not start";
        // Openbox announces itself before it handles new windows; a window mapped in between
        // would never be shown.
        ASSERT_TRUE(desktop().windowManagerFramesNewWindows(10000)) << "openbox frames no window";
    }

    bool waitForFocusOn(unsigned long window)
    {
        return waitUntil([&] { return desktop().focusedWindow() == window; }, 3000ms);
    }

    TestDesktop& desktop() { return *m_desktop; }
    XTestDriver& driver() { return *m_driver; }
    ProgramProcess& program() { return *m_program; }
    const WindowInfo& dialog() const { return m_dialog; }

    // Starts `vantor1 /C` (behind `wrapper`, e.g. unshare) and returns once the dialog is painted.
    void openDialog(std::vector<std::string> environment = {}, std::vector<std::string> wrapper = {})
    {
        ProgramLaunch launch { kProgram, { "/C" }, m_server->displayName(), {}, std::move(environment) };
        if (!wrapper.empty()) {
            launch.executable = wrapper.front();
            launch.arguments = { wrapper.begin() + 1, wrapper.end() };
            launch.arguments.insert(launch.arguments.end(), { kProgram, "/C" });
        }
        auto started = ProgramProcess::start(launch);
        ASSERT_TRUE(started) << started.error().message;
        m_program.emplace(std::move(started).value());

        const auto window = driver().waitForWindow(kDialogName, 5000ms);
        ASSERT_TRUE(window) << window.error().message;
        m_dialog = window.value();
        // The band's empty left end and the OK button's face are the dialog's last paint.
        ASSERT_TRUE(waitUntil([&] { return dialogPixel(12, 88) == kBand && dialogPixel(268, 122) == kPink; }, 5000ms))
            << "the dialog was not painted: band " << std::hex << dialogPixel(12, 88) << ", OK button " << dialogPixel(268, 122);
    }

    std::uint32_t dialogPixel(int x, int y) { return pixelAt(driver(), kDialog.x + x, kDialog.y + y); }

    // The dialog's pixels, rows top to bottom.
    std::vector<std::uint32_t> dialogPixels()
    {
        const ScreenImage image = readScreen(desktop());
        if (image.pixels.empty())
            return {};
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < kDialog.height; ++y)
            for (int x = 0; x < kDialog.width; ++x)
                pixels.push_back(image.at(kDialog.x + x, kDialog.y + y));
        return pixels;
    }

    void clickAt(int x, int y)
    {
        driver().moveTo(x, y);
        // As a hand clicks: a window manager that handles the press first (openbox focuses
        // and raises) still finds the pointer there when the release comes.
        driver().button(1, true);
        std::this_thread::sleep_for(50ms);
        driver().button(1, false);
        std::this_thread::sleep_for(50ms);
        driver().moveTo(1000, 740);
    }
    void clickInDialog(const Box& control) { clickAt(kDialog.x + control.centreX(), kDialog.y + control.centreY()); }

    bool windowShown(const char* name)
    {
        const auto found = driver().windows();
        return std::any_of(found.begin(), found.end(), [&](const WindowInfo& info) { return info.name == name; });
    }

    void expectDialogStays()
    {
        EXPECT_FALSE(program().waitForExit(300ms).has_value()) << "the program ended";
        EXPECT_TRUE(windowShown(kDialogName)) << "the dialog has gone";
    }

    void expectEndsWithStatusZero()
    {
        const std::optional<int> status = program().waitForExit(5000ms);
        ASSERT_TRUE(status.has_value()) << "the program is still running";
        EXPECT_EQ(*status, 0);
        EXPECT_TRUE(driver().waitForWindowGone(kDialogName, 2000ms)) << "the dialog is still shown";
    }

    std::optional<XvfbServer> m_server;
    std::optional<TestDesktop> m_desktop;
    std::optional<XTestDriver> m_driver;
    std::optional<ProgramProcess> m_program;
    std::optional<ProgramProcess> m_windowManager;
    WindowInfo m_dialog;
};

TEST_F(DialogProgramTest, OpensBorderlessAtItsPlaceWithTheBandThePinkButtonsAndTheTiledBackground)
{
    openDialog();
    EXPECT_EQ(dialog().x, kDialog.x);
    EXPECT_EQ(dialog().y, kDialog.y);
    EXPECT_EQ(dialog().width, kDialog.width);
    EXPECT_EQ(dialog().height, kDialog.height);
    EXPECT_FALSE(dialog().overrideRedirect) << "the dialog should be an ordinary managed window";

    // Borderless and kept off the taskbar are requests to the window manager.
    const std::vector<long> motif = desktop().longProperty(dialog().id, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u) << "no _MOTIF_WM_HINTS";
    EXPECT_NE(motif[0] & 2, 0) << "the decorations field is not in use";
    EXPECT_EQ(motif[2], 0) << "decorations requested";
    const std::vector<std::string> state = desktop().atomProperty(dialog().id, "_NET_WM_STATE");
    EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_SKIP_TASKBAR"), state.end()) << "a taskbar entry";

    const std::vector<std::uint32_t> pixels = dialogPixels();
    ASSERT_EQ(pixels.size(), std::size_t(kDialog.width * kDialog.height));
    const auto at = [&](int x, int y) { return pixels[std::size_t(y * kDialog.width + x)]; };
    const auto count = [&](const Box& box, const std::function<bool(std::uint32_t)>& matches) {
        int found = 0;
        for (int y = box.y; y < box.y + box.height; ++y)
            for (int x = box.x; x < box.x + box.width; ++x)
                found += matches(at(x, y)) ? 1 : 0;
        return found;
    };
    const auto area = [](const Box& box) { return box.width * box.height; };

    // The band: light red with white text, its left end empty.
    EXPECT_GT(count(kBandLabel, [](std::uint32_t rgb) { return rgb == kBand; }), area(kBandLabel) * 6 / 10);
    const auto whitish = [](std::uint32_t rgb) { return (rgb >> 8 & 0xFF) >= 0xE0 && (rgb & 0xFF) >= 0xE0; };
    EXPECT_GT(count(kBandLabel, whitish), 40) << "no white text on the band";
    EXPECT_EQ(count({ 8, 80, 40, 17 }, [](std::uint32_t rgb) { return rgb != kBand; }), 0);
    // Pink button faces, inside their edges.
    for (const Box& button : { kWebSiteButton, kOkButton }) {
        const Box face { button.x + 3, button.y + 3, button.width - 6, button.height - 6 };
        EXPECT_GT(count(face, [](std::uint32_t rgb) { return rgb == kPink; }), area(face) / 2)
            << "button at " << button.x << "," << button.y;
    }
    // Red text for the title and the date, nothing red elsewhere.
    EXPECT_GT(count(kTitleLabel, isRed), 40) << "no red title";
    EXPECT_GT(count(kDateLabel, isRed), 25) << "no red date";
    EXPECT_EQ(count({ 0, 0, kDialog.width, 16 }, isRed), 0);

    // Where no control lies the tile repeats every 59 pixels across and 80 down.
    int across = 0, down = 0, differing = 0;
    for (int y = 0; y < kDialog.height; ++y)
        for (int x = 0; x < kDialog.width; ++x) {
            if (underAControl(x, y))
                continue;
            if (x + kTileWidth < kDialog.width && !underAControl(x + kTileWidth, y)) {
                ++across;
                differing += at(x, y) != at(x + kTileWidth, y);
            }
            if (y + kTileHeight < kDialog.height && !underAControl(x, y + kTileHeight)) {
                ++down;
                differing += at(x, y) != at(x, y + kTileHeight);
            }
        }
    EXPECT_GT(across, 5000);
    EXPECT_GT(down, 1000);
    EXPECT_EQ(differing, 0) << "of " << across + down << " pixel pairs a tile apart";
    // A real picture, not a flat fill: one tile holds many colours.
    std::vector<std::uint32_t> tile;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < kTileWidth; ++x)
            tile.push_back(at(x, y));
    std::sort(tile.begin(), tile.end());
    EXPECT_GT(std::unique(tile.begin(), tile.end()) - tile.begin(), 20);

    // Nothing around it: the desktop right up to its edges.
    for (const auto& [x, y] : { std::pair { kDialog.x - 1, kDialog.y }, std::pair { kDialog.x + kDialog.width, kDialog.y },
             std::pair { kDialog.x, kDialog.y - 1 }, std::pair { kDialog.x, kDialog.y + kDialog.height } })
        EXPECT_EQ(driver().pixel(x, y).value(), kDesktop) << x << "," << y;
}

struct Ending {
    const char* key; // empty: a click on OK
    const char* name;
};
void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class DialogEndingTest : public DialogProgramTest, public ::testing::WithParamInterface<Ending> { };

TEST_P(DialogEndingTest, OkEndsTheProgramWithStatusZero)
{
    openDialog();
    if (*GetParam().key) {
        desktop().focus(dialog().id);
        ASSERT_TRUE(driver().key(GetParam().key));
    } else {
        clickInDialog(kOkButton);
    }
    expectEndsWithStatusZero();
}

INSTANTIATE_TEST_SUITE_P(Ways, DialogEndingTest,
    ::testing::Values(Ending { "", "ClickOnOk" }, Ending { "Return", "Enter" }, Ending { "space", "Space" }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(DialogProgramTest, TheWindowManagersCloseRequestEndsTheProgramWithStatusZero)
{
    openDialog();
    // What a window manager sends for the close button or Alt+F4.
    Display* display = desktop().display();
    XEvent close {};
    close.xclient.type = ClientMessage;
    close.xclient.window = dialog().id;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, dialog().id, False, NoEventMask, &close);
    XFlush(display);
    expectEndsWithStatusZero();
}

// The same program on the headless display, in this process: the pixels its dialog shows.
std::vector<std::uint32_t> headlessDialogPixels()
{
    ondessa::platform::HeadlessBackend backend({ .screen = { 1024, 768 } });
    ondessa::forms::Runtime runtime(backend, backend, ondessa::testing_support::testIdentity(), "/C");
    ondessa::modScreenSaver::Main();
    runtime.doEvents();
    const ondessa::graphics::Surface& shown = backend.window(backend.lastWindow())->presented;
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            pixels.push_back(shown.pixel(x, y) & 0xFFFFFFu);
    return pixels;
}

TEST_F(DialogProgramTest, ShowsExactlyThePixelsOfTheHeadlessDisplay)
{
    openDialog();
    const std::vector<std::uint32_t> onX11 = dialogPixels();
    const std::vector<std::uint32_t> headless = headlessDialogPixels();
    ASSERT_EQ(onX11.size(), headless.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < onX11.size(); ++i)
        differing += onX11[i] != headless[i];
    EXPECT_EQ(differing, 0u) << "of " << onX11.size() << " pixels";
}

TEST_F(DialogProgramTest, CoveringAndUncoveringRepaintsTheSamePixels)
{
    openDialog();
    const std::vector<std::uint32_t> before = dialogPixels();
    // Part of it (band, both buttons, some tiles), then all of it with a margin.
    const Box covers[] = { { kDialog.x + 100, kDialog.y + 50, 400, 300 }, { kDialog.x - 20, kDialog.y - 20, 380, 180 } };
    for (const Box& cover : covers) {
        desktop().showCover(cover.x, cover.y, cover.width, cover.height, 0x00FF00);
        const int insideX = std::max(cover.x - kDialog.x, 0) + 5;
        ASSERT_TRUE(waitUntil([&] { return dialogPixel(insideX, 110) == 0x00FF00; }, 2000ms)) << "the cover did not show";
        desktop().removeCover();
        std::vector<std::uint32_t> after;
        const bool same = waitUntil(
            [&] {
                after = dialogPixels();
                return after == before;
            },
            3000ms);
        int differing = 0;
        for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i)
            differing += before[i] != after[i];
        EXPECT_TRUE(same) << differing << " pixels differ after uncovering " << cover.x << "," << cover.y << " "
                          << cover.width << "x" << cover.height;
    }
    expectDialogStays();
}

// The dialog takes the keyboard focus itself: without a window manager keys would follow the
// pointer, which is elsewhere, and openbox does not focus windows kept off the taskbar.
class DialogKeyboardFocusTest : public DialogProgramTest, public ::testing::WithParamInterface<bool> { };

TEST_P(DialogKeyboardFocusTest, TheDialogOpensWithTheFocusSoEnterPressesOk)
{
    if (GetParam())
        startWindowManager();
    openDialog();
    ASSERT_TRUE(waitForFocusOn(dialog().id)) << "focus on " << desktop().focusedWindow();
    ASSERT_TRUE(driver().key("Return"));
    expectEndsWithStatusZero();
}

INSTANTIATE_TEST_SUITE_P(WindowManager, DialogKeyboardFocusTest, ::testing::Values(false, true),
    [](const auto& testCase) { return std::string(testCase.param ? "UnderOpenbox" : "WithoutWindowManager"); });

struct BoxClosing {
    const char* key; // empty: a click on the box's OK button
    bool windowManager;
    const char* name;
};
void PrintTo(const BoxClosing& closing, std::ostream* out) { *out << closing.name; }

// Without a connection the web-site button shows the message box; the machine's own routes
// are hidden in a fresh network namespace.
class DialogOfflineTest : public DialogProgramTest {
protected:
    // Opens the dialog (under openbox when asked), clicks the web-site button and waits for the box.
    void openMessageBox(bool windowManager)
    {
        // A fresh network namespace has no routes at all; the X server is still reachable through
        // its socket file.
        const std::string unshare = findOnPath("unshare");
        if (unshare.empty())
            GTEST_SKIP() << "no unshare here";
        if (geteuid() != 0 || std::system((unshare + " -n true >/dev/null 2>&1").c_str()) != 0)
            GTEST_SKIP() << "cannot create a network namespace here ('unshare -n' needs root)";

        if (windowManager)
            startWindowManager();
        ASSERT_NO_FATAL_FAILURE(openDialog({}, { unshare, "-n" }));
        ASSERT_TRUE(waitForFocusOn(dialog().id)) << "focus on " << desktop().focusedWindow();
        clickInDialog(kWebSiteButton);
        const auto box = driver().waitForWindow(kMessageName, 5000ms);
        ASSERT_TRUE(box) << box.error().message;
        m_box = box.value();
    }

    // The box is gone, the dialog stays and takes the keyboard again: Tab from the web-site
    // button to OK, and Enter ends the program.
    void expectBoxAnsweredAndDialogBack()
    {
        EXPECT_TRUE(driver().waitForWindowGone(kMessageName, 3000ms)) << "the message box is still shown";
        expectDialogStays();
        ASSERT_TRUE(waitForFocusOn(dialog().id)) << "focus on " << desktop().focusedWindow();
        ASSERT_TRUE(driver().key("Tab"));
        ASSERT_TRUE(driver().key("Return"));
        expectEndsWithStatusZero();
    }

    WindowInfo m_box;
};

class DialogBoxClosingTest : public DialogOfflineTest, public ::testing::WithParamInterface<BoxClosing> { };

TEST_P(DialogBoxClosingTest, WithoutADefaultRouteTheWebSiteButtonShowsAMessageAndTheDialogStays)
{
    ASSERT_NO_FATAL_FAILURE(openMessageBox(GetParam().windowManager));
    if (IsSkipped())
        return;
    const WindowInfo& box = m_box;
    EXPECT_FALSE(box.overrideRedirect) << "the message box should be a managed window";
    expectDialogStays();
    // A fixed-size dialog window that belongs to the settings dialog, and has the focus.
    EXPECT_EQ(desktop().longProperty(box.id, "WM_TRANSIENT_FOR"), std::vector<long> { long(dialog().id) });
    EXPECT_EQ(desktop().atomProperty(box.id, "_NET_WM_WINDOW_TYPE"),
        std::vector<std::string> { "_NET_WM_WINDOW_TYPE_DIALOG" });
    const std::vector<long> sizeHints = desktop().longProperty(box.id, "WM_NORMAL_HINTS");
    ASSERT_GE(sizeHints.size(), 9u);
    EXPECT_EQ(sizeHints[5], sizeHints[7]) << "minimum and maximum width differ";
    EXPECT_EQ(sizeHints[6], sizeHints[8]) << "minimum and maximum height differ";
    EXPECT_TRUE(waitForFocusOn(box.id)) << "focus on " << desktop().focusedWindow();

    // While the message is open the dialog takes no clicks.
    const Box messageBox { box.x, box.y, box.width, box.height };
    const int okX = kDialog.x + kOkButton.centreX(), okY = kDialog.y + kOkButton.centreY();
    if (!messageBox.contains(okX, okY)) {
        clickAt(okX, okY);
        expectDialogStays();
        EXPECT_TRUE(windowShown(kMessageName));
    }

    if (*GetParam().key) {
        ASSERT_TRUE(driver().key(GetParam().key));
    } else {
        // The box's one button sits centred at its bottom.
        clickAt(messageBox.centreX(), messageBox.y + messageBox.height - 14 - 11);
    }
    expectBoxAnsweredAndDialogBack();
}

INSTANTIATE_TEST_SUITE_P(Closing, DialogBoxClosingTest,
    ::testing::Values(BoxClosing { "Return", false, "Enter" }, BoxClosing { "space", false, "Space" },
        BoxClosing { "", false, "ClickOnOk" }, BoxClosing { "Escape", false, "Escape" },
        BoxClosing { "Return", true, "EnterUnderOpenbox" }, BoxClosing { "", true, "ClickOnOkUnderOpenbox" },
        BoxClosing { "Escape", true, "EscapeUnderOpenbox" }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Openbox offers iconify whatever a dialog's hints say; the stranding table below shows the box
// coming back from it.
TEST_F(DialogOfflineTest, UnderOpenboxTheBoxCanBeMovedAndClosedButNotMaximisedOrResized)
{
    ASSERT_NO_FATAL_FAILURE(openMessageBox(true));
    if (IsSkipped())
        return;
    std::vector<std::string> actions;
    ASSERT_TRUE(waitUntil([&] { return !(actions = desktop().atomProperty(m_box.id, "_NET_WM_ALLOWED_ACTIONS")).empty(); }, 3000ms))
        << "openbox names no allowed actions";
    const auto offered = [&](const std::string& action) { return std::find(actions.begin(), actions.end(), action) != actions.end(); };
    for (const char* action : { "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_CLOSE" })
        EXPECT_TRUE(offered(action)) << action;
    for (const char* action : { "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE" })
        EXPECT_FALSE(offered(action)) << action;
}

// Another client takes the box off the screen while the dialog waits for it.
struct Stranding {
    bool iconify; // asks the window manager to iconify it; else unmaps it
    bool windowManager;
    const char* name;
};
void PrintTo(const Stranding& stranding, std::ostream* out) { *out << stranding.name; }

class DialogBoxStrandingTest : public DialogOfflineTest, public ::testing::WithParamInterface<Stranding> { };

TEST_P(DialogBoxStrandingTest, TheBoxComesBackAndStillAnswersTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(openMessageBox(GetParam().windowManager));
    if (IsSkipped())
        return;
    ASSERT_TRUE(waitForFocusOn(m_box.id)) << "focus on " << desktop().focusedWindow();
    Display* display = desktop().display();
    if (GetParam().iconify) {
        ASSERT_TRUE(XIconifyWindow(display, m_box.id, DefaultScreen(display)));
        XSync(display, False);
    } else {
        desktop().unmap(m_box.id);
    }
    // The box may be back before it was seen gone; time enough for openbox to act on a request.
    std::this_thread::sleep_for(500ms);
    const auto back = driver().waitForWindow(kMessageName, 3000ms);
    ASSERT_TRUE(back) << "the box stayed away: " << back.error().message;
    EXPECT_TRUE(windowShown(kDialogName)) << "the dialog has gone";
    ASSERT_TRUE(waitForFocusOn(m_box.id)) << "focus on " << desktop().focusedWindow();
    ASSERT_TRUE(driver().key("Escape"));
    expectBoxAnsweredAndDialogBack();
}

INSTANTIATE_TEST_SUITE_P(Ways, DialogBoxStrandingTest,
    ::testing::Values(Stranding { false, false, "Unmapped" }, Stranding { false, true, "UnmappedUnderOpenbox" },
        Stranding { true, true, "IconifiedUnderOpenbox" }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

class DialogOnlineTest : public DialogProgramTest {
protected:
    void SetUp() override
    {
        if (!hostHasDefaultRoute())
            GTEST_SKIP() << "this machine has no default route that is up";
        DialogProgramTest::SetUp();
    }

    // The opener got the address and nothing else, no message box came, and the dialog stayed.
    void expectAddressOpened()
    {
        ASSERT_TRUE(waitUntil([&] { return m_opener.opened(); }, 5000ms)) << "xdg-open was not run";
        EXPECT_EQ(m_opener.arguments(), std::string(kAddress) + "\n");
        EXPECT_FALSE(driver().waitForWindow(kMessageName, 500ms)) << "a message box appeared";
        expectDialogStays();
    }

    RecordingOpener m_opener;
};

TEST_F(DialogOnlineTest, WithADefaultRouteTheWebSiteButtonOpensTheAddressAndTheDialogStays)
{
    openDialog({ m_opener.pathEntry() });
    clickInDialog(kWebSiteButton);
    expectAddressOpened();
    clickInDialog(kOkButton);
    expectEndsWithStatusZero();
}

struct FocusMove {
    std::vector<const char*> keys; // pressed before Enter
    bool endsOnEnter; // the focus is back on OK
    const char* name;
};
void PrintTo(const FocusMove& move, std::ostream* out) { *out << move.name; }

class DialogFocusTest : public DialogOnlineTest, public ::testing::WithParamInterface<FocusMove> { };

TEST_P(DialogFocusTest, TabMovesTheFocusBetweenTheTwoButtons)
{
    openDialog({ m_opener.pathEntry() });
    desktop().focus(dialog().id);
    for (const char* key : GetParam().keys)
        ASSERT_TRUE(driver().key(key));
    ASSERT_TRUE(driver().key("Return"));
    if (GetParam().endsOnEnter) {
        expectEndsWithStatusZero();
        EXPECT_FALSE(m_opener.opened()) << "the web site was opened";
    } else {
        expectAddressOpened();
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, DialogFocusTest,
    ::testing::Values(FocusMove { { "Tab" }, false, "Tab" }, FocusMove { { "shift+Tab" }, false, "ShiftTab" },
        FocusMove { { "Tab", "Tab" }, true, "TabTwice" }, FocusMove { { "Tab", "shift+Tab" }, true, "TabAndBack" }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
