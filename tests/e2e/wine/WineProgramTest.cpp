// The Windows build (vantor1.scr) under Wine on a private Xvfb, driven and observed from outside
// as a user would, the way the native build's end-to-end tests drive it: what "/s" shows and what
// ends it (another program taking the foreground among them, a key with and without a window
// manager), staying above another program's topmost window, the settings dialog and its
// web-site button with and without a dial-up connection, the dialog owned by the window
// "/c:HWND" names and taking the keyboard on open, and the command lines that open nothing.
//
// One X server and one booted Wine prefix serve every test of the run (a cold prefix takes
// seconds); each test starts from a white desktop with no program of ours running.

// GoogleTest before Xlib: Xlib's macros (None, Bool, ...) would break its templates.
#include <gtest/gtest.h>

#include "tests/e2e/QuietCommandLines.h"
#include "tests/e2e/XTestDriver.h"
#include "tests/e2e/XvfbServer.h"
#include "tests/e2e/program/ProgramProcess.h"
#include "tests/e2e/program/ScreenReads.h"
#include "tests/e2e/program/RecordingOpener.h"
#include "tests/e2e/program/TestDesktop.h"
#include "tests/e2e/wine/WinePrefix.h"
#include "tests/e2e/wine/WineSaverScreen.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

using namespace ondessa::e2e;
using namespace std::chrono_literals;

constexpr const char* kOtherProgram = ONDESSA_WINDOWS_OTHER_PROGRAM;
constexpr const char* kOtherName = "Other program";
constexpr const char* kDialogName = "Tarnik ScreenSaver";
constexpr const char* kMessageName = "Visiting Quillet web page";
constexpr const char* kAddress = "http://www.holvenar.example/hi/quillet";
constexpr const char* kRemoteAccessKey = "HKLM\\System\\CurrentControlSet\\Services\\RemoteAccess";
constexpr std::uint32_t kBand = 0xFF8080;
constexpr std::uint32_t kPink = 0xFFC0FF;
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kPictureWidth = 213; // 3200 x 4600 twips at 15 twips a pixel
constexpr int kPictureHeight = 307;
// Corners the picture and its trail cannot reach in the first seconds.
constexpr int kFarX[] = { 1010, 20 };
constexpr int kFarY[] = { 20, 740 };
// Wine starts a program in a fraction of a second once its prefix is booted; a first start of
// a program loads more.
constexpr auto kStartTimeout = 15s;

struct Box {
    int x, y, width, height;
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
};

// 2265, 2805, 5010 x 1995 twips at 96 dots per inch; the buttons in dialog pixels.
constexpr Box kDialog { 151, 187, 334, 133 };
constexpr Box kWebSiteButton { 8, 104, 249, 21 };
constexpr Box kOkButton { 264, 104, 61, 21 };

bool coversTheScreen(const WindowInfo& info)
{
    return info.x <= 0 && info.y <= 0 && info.x + info.width >= kScreenWidth && info.y + info.height >= kScreenHeight;
}

// Shared by every test of the run.
struct WineDesktop {
    XvfbServer server;
    WinePrefix prefix;
};
std::optional<WineDesktop>& wineDesktop()
{
    static std::optional<WineDesktop> desktop;
    return desktop;
}

class WineProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (wineDesktop())
            return;
        auto server = XvfbServer::start({ kScreenWidth, kScreenHeight, 24 });
        ASSERT_TRUE(server) << server.error().message;
        auto prefix = WinePrefix::boot(server.value().displayName());
        ASSERT_TRUE(prefix) << prefix.error().message;
        wineDesktop().emplace(WineDesktop { std::move(server).value(), std::move(prefix).value() });
    }

    void SetUp() override
    {
        ASSERT_TRUE(wineDesktop()) << "no Wine desktop";
        auto opened = TestDesktop::open(display());
        ASSERT_TRUE(opened) << opened.error().message;
        m_desktop.emplace(std::move(opened).value());
        auto connected = XTestDriver::connect(display());
        ASSERT_TRUE(connected) << connected.error().message;
        m_driver.emplace(std::move(connected).value());
        desktop().paintSolid(kWhite);
        driver().moveTo(1000, 740);
        setConnectionFlag(std::nullopt);
    }

    void TearDown() override
    {
        m_program.reset(); // a program a failed check left running goes before the next test
        m_other.reset();
        m_windowManager.reset();
        if (!m_otherFile.empty())
            unlink(m_otherFile.c_str());
        // Whatever it left on the screen (a message box) goes with it; wait for that.
        waitUntil([&] { return visibleWindows().empty(); }, 5s);
    }

    static const std::string& display() { return wineDesktop()->server.displayName(); }
    static const WinePrefix& prefix() { return wineDesktop()->prefix; }
    TestDesktop& desktop() { return *m_desktop; }
    XTestDriver& driver() { return *m_driver; }
    ProgramProcess& program() { return *m_program; }

    ProgramProcess startProgram(const std::vector<std::string>& arguments, std::vector<std::string> environment = {})
    {
        return startUnderWine(kProgram, arguments, std::move(environment));
    }

    ProgramProcess startUnderWine(const std::string& executable, const std::vector<std::string>& arguments,
        std::vector<std::string> environment = {})
    {
        std::vector<std::string> wineArguments { executable };
        wineArguments.insert(wineArguments.end(), arguments.begin(), arguments.end());
        environment.insert(environment.end(), prefix().environment().begin(), prefix().environment().end());
        auto started = ProgramProcess::start({ findOnPath("wine"), wineArguments, display(), "", environment });
        if (!started) {
            ADD_FAILURE() << started.error().message;
            std::abort();
        }
        return std::move(started).value();
    }

    // The dial-up flag the web-site button reads: absent, or a 32-bit value.
    void setConnectionFlag(std::optional<int> value)
    {
        const ondessa::Result<int> status = value
            ? prefix().run({ "reg", "add", kRemoteAccessKey, "/v", "Remote Connection", "/t", "REG_DWORD", "/d",
                std::to_string(*value), "/f" })
            : prefix().run({ "reg", "delete", kRemoteAccessKey, "/f" });
        ASSERT_TRUE(status) << status.error().message;
        if (value) {
            ASSERT_EQ(status.value(), 0) << "reg add failed";
        }
    }

    std::vector<WindowInfo> visibleWindows()
    {
        std::vector<WindowInfo> shown = driver().windows();
        std::erase_if(shown, [](const WindowInfo& info) { return info.width <= 1 || info.height <= 1; });
        return shown;
    }

    std::optional<WindowInfo> windowNamed(const std::string& name)
    {
        for (const WindowInfo& info : visibleWindows())
            if (info.name == name)
                return info;
        return std::nullopt;
    }

    std::uint32_t pixel(int x, int y) { return pixelAt(driver(), x, y); }
    ScreenImage capture() { return readScreen(desktop()); }

    // Starts the saver and returns once it covers the screen with the tinted desktop.
    void startSaver(const std::string& saverSwitch)
    {
        m_program.emplace(startProgram({ saverSwitch }));
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto shown = visibleWindows();
                return std::any_of(shown.begin(), shown.end(), coversTheScreen);
            },
            kStartTimeout))
            << "no full-screen window";
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(waitUntil([&] { return pixel(kFarX[i], kFarY[i]) == kTint; }, 5s))
                << "pixel (" << kFarX[i] << "," << kFarY[i] << ") stayed " << std::hex << pixel(kFarX[i], kFarY[i]);
    }

    void expectEndsWithStatusZero()
    {
        const std::optional<int> status = program().waitForExit(5000ms);
        ASSERT_TRUE(status.has_value()) << "the program is still running";
        EXPECT_EQ(*status, 0);
        const auto ours = [&] {
            std::vector<WindowInfo> shown = visibleWindows();
            // The other program's window and the window manager's frames are not ours.
            std::erase_if(shown, [&](const WindowInfo& info) {
                return info.name == kOtherName || (m_windowManager && info.name.empty());
            });
            return shown;
        };
        EXPECT_TRUE(waitUntil([&] { return ours().empty(); }, 3s))
            << "a window of the program is still shown: " << (ours().empty() ? "" : ours().front().name);
    }

    void expectStillRunning()
    {
        EXPECT_FALSE(program().waitForExit(300ms).has_value()) << "the program ended";
    }

    // Starts the dialog and returns once it is painted at its place.
    void openDialog(std::vector<std::string> environment = {}, const std::string& dialogSwitch = "/c")
    {
        m_program.emplace(startProgram({ dialogSwitch }, std::move(environment)));
        ASSERT_TRUE(waitUntil([&] { return windowNamed(kDialogName).has_value(); }, kStartTimeout)) << "no dialog";
        ASSERT_TRUE(waitUntil([&] { return dialogPixel(12, 88) == kBand && dialogPixel(268, 122) == kPink; }, 5s))
            << "the dialog was not painted: band " << std::hex << dialogPixel(12, 88) << ", OK button " << dialogPixel(268, 122);
    }

    std::uint32_t dialogPixel(int x, int y) { return pixel(kDialog.x + x, kDialog.y + y); }

    void clickInDialog(const Box& control)
    {
        driver().moveTo(kDialog.x + control.centreX(), kDialog.y + control.centreY());
        driver().click(1);
        driver().moveTo(1000, 740);
    }

    std::optional<TestDesktop> m_desktop;
    // Another program's top-level window, titled kOtherName; returns its HWND in decimal.
    // `options`: none, or "--foreground-after MS" (it opens behind the window in front and takes
    // the front after that long), or "--topmost-after MS" (it opens hidden and shows itself
    // topmost, without taking the front, after that long).
    std::string startOtherProgram(const std::vector<std::string>& options = {})
    {
        char path[] = "/tmp/ondessa-other-XXXXXX";
        const int descriptor = mkstemp(path);
        EXPECT_GE(descriptor, 0);
        close(descriptor);
        m_otherFile = path;
        std::vector<std::string> arguments { std::string("Z:") + path };
        arguments.insert(arguments.end(), options.begin(), options.end());
        m_other.emplace(startUnderWine(kOtherProgram, arguments));
        std::string hwnd;
        EXPECT_TRUE(waitUntil([&] { return !(hwnd = otherProgramLine(0)).empty(); }, kStartTimeout)) << "no window handle";
        if (options.empty() || options.front() != "--topmost-after") {
            EXPECT_TRUE(waitUntil([&] { return windowNamed(kOtherName).has_value(); }, kStartTimeout)) << "no other window";
        }
        return hwnd;
    }

    // Where the window named `name` is in the stacking order (higher is nearer the front); -1
    // when none shows. Without a window manager the windows are the root's own children.
    int stackingPlace(const std::string& name)
    {
        const std::vector<WindowInfo> shown = visibleWindows();
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i].name == name)
                return int(i);
        return -1;
    }

    // Line `index` of what the other program wrote, once written whole; empty before.
    std::string otherProgramLine(std::size_t index)
    {
        std::ifstream file(m_otherFile);
        std::string line;
        for (std::size_t i = 0; i <= index; ++i)
            if (!std::getline(file, line) || file.eof())
                return "";
        return line;
    }

    // Openbox, as Debian ships it, managing the test server until the test ends.
    void startWindowManager()
    {
        auto started = ProgramProcess::start({ "/usr/bin/openbox", { "--sm-disable" }, display(), "/dev/null" });
        ASSERT_TRUE(started) << started.error().message;
        m_windowManager.emplace(std::move(started).value());
        const unsigned long root = DefaultRootWindow(desktop().display());
        ASSERT_TRUE(waitUntil([&] { return !desktop().longProperty(root, "_NET_SUPPORTING_WM_CHECK").empty(); }, 10s))
            << "openbox did not start";
        ASSERT_TRUE(desktop().windowManagerFramesNewWindows(10000)) << "openbox frames no window";
    }

    std::optional<XTestDriver> m_driver;
    std::optional<ProgramProcess> m_program;
    std::optional<ProgramProcess> m_other;
    std::optional<ProgramProcess> m_windowManager;
    std::string m_otherFile;
};

TEST_F(WineProgramTest, SaverShowsTheTintedDesktopWithAMovingPictureAndAClickEndsIt)
{
    startSaver("/s");
    const auto saver = windowNamed(kSaverName);
    EXPECT_TRUE(saver.has_value()) << "the full-screen window is not titled " << kSaverName;

    const PixelBox start = boxOfPixelsOtherThan(capture(), kTint);
    ASSERT_FALSE(start.isEmpty()) << "no picture on the screen";
    EXPECT_LE(start.left, 6);
    EXPECT_LE(start.top, 6);
    PixelBox moved;
    ASSERT_TRUE(waitUntil(
        [&] {
            moved = boxOfPixelsOtherThan(capture(), kTint);
            return moved.right - moved.left >= kPictureWidth + 60 && moved.bottom - moved.top >= kPictureHeight + 50;
        },
        5s))
        << "the picture did not move: box " << moved.left << "," << moved.top << " - " << moved.right << "," << moved.bottom;
    EXPECT_EQ(moved.left, start.left);
    EXPECT_EQ(moved.top, start.top);

    driver().click(1);
    expectEndsWithStatusZero();
    EXPECT_EQ(pixel(kFarX[0], kFarY[0]), kWhite);
}

TEST_F(WineProgramTest, SaverKeepsRunningOnTwoPixelNudgesAndEndsOnAThreePixelJump)
{
    startSaver("/S");
    driver().moveTo(100, 120); // the first move only tells the saver where the pointer is
    expectStillRunning();
    for (const auto& [dx, dy] : { std::pair { 2, 0 }, { 0, 2 }, { -2, 0 }, { 0, -2 }, { 2, 2 }, { -2, -2 } }) {
        driver().moveBy(dx, dy);
        std::this_thread::sleep_for(30ms);
    }
    expectStillRunning();
    driver().moveBy(3, 0);
    expectEndsWithStatusZero();
}

// The saver takes the keyboard with or without a window manager: under openbox a window shown
// active would be the manager's, and keys would neither end it nor reach the program below.
struct SaverKeyCase {
    const char* name;
    bool windowManager;
};

class WineSaverKeyTest : public WineProgramTest, public ::testing::WithParamInterface<SaverKeyCase> { };

TEST_P(WineSaverKeyTest, SaverEndsOnAKey)
{
    if (GetParam().windowManager)
        startWindowManager();
    startSaver("/s");
    if (GetParam().windowManager) {
        // The manager hands the focus over a moment after the window maps (seconds on a loaded
        // machine); without one Wine sets it as the saver activates itself.
        const auto saver = windowNamed(kSaverName);
        ASSERT_TRUE(saver);
        ASSERT_TRUE(waitUntil([&] { return desktop().focusedWindow() == saver->id; }, 10s)) << "the saver never got the focus";
    }
    ASSERT_TRUE(driver().key("a"));
    expectEndsWithStatusZero();
}

INSTANTIATE_TEST_SUITE_P(Cases, WineSaverKeyTest,
    ::testing::Values(SaverKeyCase { "WithoutWindowManager", false }, SaverKeyCase { "UnderOpenbox", true }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(WineProgramTest, AWindowShownTopmostOverTheSaverIsPushedBelowIt)
{
    startSaver("/s");
    startOtherProgram({ "--topmost-after", "500" });
    ASSERT_TRUE(waitUntil([&] { return otherProgramLine(1) == "topmost"; }, 10s)) << "the other window never showed";
    ASSERT_TRUE(waitUntil([&] { return stackingPlace(kOtherName) >= 0; }, 5s)) << "the other window is not shown";
    EXPECT_TRUE(waitUntil([&] { return stackingPlace(kSaverName) > stackingPlace(kOtherName); }, 5s))
        << "the other program's window stayed over the saver";
    expectStillRunning(); // it took no input, and the front stayed ours
    driver().click(1);
    expectEndsWithStatusZero();
}

TEST_F(WineProgramTest, ASecondSaverEndsAtOnceWhileOneRuns)
{
    startSaver("/s");
    ProgramProcess second = startProgram({ "/s" });
    const std::optional<int> status = second.waitForExit(kStartTimeout);
    ASSERT_TRUE(status.has_value()) << "the second saver is still running";
    EXPECT_EQ(*status, 0);
    expectStillRunning();
    driver().click(1);
    expectEndsWithStatusZero();
}

// "/c:1234" is how Screen Saver Settings asks for the settings, naming its own window.
TEST_F(WineProgramTest, DialogOpensAtItsPlaceWithItsColoursAndTilesAndOkEndsIt)
{
    openDialog({}, "/c:1234");
    const auto dialog = windowNamed(kDialogName);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->x, kDialog.x);
    EXPECT_EQ(dialog->y, kDialog.y);
    EXPECT_EQ(dialog->width, kDialog.width);
    EXPECT_EQ(dialog->height, kDialog.height);

    // The tiles repeat every 59 pixels across (above the title) and 80 down (left of the band
    // and the buttons).
    const ScreenImage screen = capture();
    const auto at = [&](int x, int y) { return screen.at(kDialog.x + x, kDialog.y + y); };
    int checked = 0;
    int repeating = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 40; ++x, ++checked)
            repeating += at(x, y) == at(x + 59, y);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 7; ++x, ++checked)
            repeating += at(x, y) == at(x, y + 80);
    EXPECT_GE(repeating, checked * 95 / 100) << "the background does not repeat as tiles";
    EXPECT_NE(at(2, 2), kWhite);
    EXPECT_EQ(at(318, 82), kBand) << "the band's right end";
    EXPECT_EQ(at(kWebSiteButton.x + 3, kWebSiteButton.y + 17), kPink);

    clickInDialog(kOkButton);
    expectEndsWithStatusZero();
}

TEST_F(WineProgramTest, WithoutAConnectionTheWebSiteButtonShowsTheMessageAndTheDialogStays)
{
    RecordingOpener opener;
    openDialog({ opener.pathEntry() });
    clickInDialog(kWebSiteButton);
    ASSERT_TRUE(waitUntil([&] { return windowNamed(kMessageName).has_value(); }, 5s)) << "no message box";
    EXPECT_FALSE(opener.opened());
    desktop().focus(windowNamed(kMessageName)->id); // there is no window manager to do it
    ASSERT_TRUE(driver().key("Return"));
    ASSERT_TRUE(waitUntil([&] { return !windowNamed(kMessageName).has_value(); }, 5s)) << "the message box stayed";
    expectStillRunning();
    EXPECT_TRUE(windowNamed(kDialogName).has_value()) << "the dialog has gone";
    EXPECT_EQ(dialogPixel(12, 88), kBand) << "the dialog was not repainted";

    clickInDialog(kOkButton);
    expectEndsWithStatusZero();
}

TEST_F(WineProgramTest, WithAConnectionTheWebSiteButtonOpensTheAddressInTheBrowser)
{
    setConnectionFlag(1);
    RecordingOpener opener;
    openDialog({ opener.pathEntry() });
    clickInDialog(kWebSiteButton);
    ASSERT_TRUE(waitUntil([&] { return opener.opened(); }, 10s)) << "nothing was opened";
    EXPECT_NE(opener.arguments().find(kAddress), std::string::npos) << opener.arguments();
    EXPECT_FALSE(windowNamed(kMessageName).has_value());
    expectStillRunning();

    clickInDialog(kOkButton);
    expectEndsWithStatusZero();
}

TEST_F(WineProgramTest, AnotherProgramTakingTheForegroundEndsTheSaverWithTheScreenUncovered)
{
    startSaver("/s");
    // Wine lets any program take the foreground; Windows only one that may (its foreground lock).
    startOtherProgram({ "--foreground-after", "1500" });
    expectStillRunning(); // a window opening behind the saver takes nothing
    ASSERT_TRUE(waitUntil([&] { return otherProgramLine(1) == "foreground 1"; }, 10s)) << "the other program never took the front";
    expectEndsWithStatusZero();
    EXPECT_EQ(pixel(kFarX[1], kFarY[1]), kWhite);
    const ondessa::Result<bool> hidden = driver().cursorHidden();
    ASSERT_TRUE(hidden) << hidden.error().message;
    EXPECT_FALSE(hidden.value()) << "the cursor stayed hidden";
}

// Return ends the dialog as its OK button does: it has the keyboard from the start, no click
// first. Without a window manager Wine focuses only windows it keeps to itself, which an owned
// dialog with a taskbar button is not; under openbox both kinds have it.
struct DialogFocusCase {
    const char* name;
    bool windowManager;
    bool owned;
};

class WineDialogFocusTest : public WineProgramTest, public ::testing::WithParamInterface<DialogFocusCase> { };

TEST_P(WineDialogFocusTest, ReturnEndsTheDialogWithoutAClick)
{
    if (GetParam().windowManager)
        startWindowManager();
    const std::string owner = GetParam().owned ? startOtherProgram() : "";
    openDialog({}, owner.empty() ? "/c" : "/c:" + owner);
    ASSERT_TRUE(driver().key("Return"));
    expectEndsWithStatusZero();
}

INSTANTIATE_TEST_SUITE_P(Cases, WineDialogFocusTest,
    ::testing::Values(DialogFocusCase { "WithoutWindowManager", false, false }, DialogFocusCase { "UnderOpenbox", true, false },
        DialogFocusCase { "OwnedUnderOpenbox", true, true }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// "/c:HWND" of another program's window: Wine shows the dialog's ownership to X as
// WM_TRANSIENT_FOR, across processes too. A window that is gone, or no window at all, leaves
// the dialog as plain "/c" opens it.
struct OwnerCase {
    const char* name;
    const char* argument; // after "/c:"; empty: the other program's live window
    bool endOtherFirst; // the other program ends before the dialog opens: a stale handle
};

class WineDialogOwnerTest : public WineProgramTest, public ::testing::WithParamInterface<OwnerCase> { };

TEST_P(WineDialogOwnerTest, TheDialogIsOwnedOnlyByAnotherProgramsLiveWindow)
{
    const OwnerCase& c = GetParam();
    std::string argument = c.argument;
    if (argument.empty()) {
        argument = startOtherProgram();
        if (c.endOtherFirst) {
            m_other.reset();
            ASSERT_TRUE(waitUntil([&] { return !windowNamed(kOtherName).has_value(); }, 5s));
        }
    }
    openDialog({}, "/c:" + argument);
    const auto dialog = windowNamed(kDialogName);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->x, kDialog.x);
    EXPECT_EQ(dialog->y, kDialog.y);
    const std::vector<long> transientFor = desktop().longProperty(dialog->id, "WM_TRANSIENT_FOR");
    const auto other = windowNamed(kOtherName);
    if (other) {
        ASSERT_EQ(transientFor.size(), 1u) << "not owned";
        EXPECT_EQ(static_cast<unsigned long>(transientFor[0]), other->id);
        return;
    }
    EXPECT_TRUE(transientFor.empty()) << "owned by " << std::hex << transientFor[0];
    ASSERT_TRUE(driver().key("Return")) << "it has the keyboard as plain /c does";
    expectEndsWithStatusZero();
}

INSTANTIATE_TEST_SUITE_P(Cases, WineDialogOwnerTest,
    ::testing::Values(OwnerCase { "AnotherProgramsWindow", "", false }, OwnerCase { "AWindowThatIsGone", "", true },
        OwnerCase { "Zero", "0", false }, OwnerCase { "Garbage", "12ab", false }, OwnerCase { "NoWindow", "987654", false }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

class WineQuietCommandLineTest : public WineProgramTest, public ::testing::WithParamInterface<QuietCommandLine> { };

TEST_P(WineQuietCommandLineTest, EndsAtOnceWithStatusZeroAndOpensNoWindow)
{
    ProgramProcess quiet = startProgram(GetParam().arguments);
    const std::optional<int> status = quiet.waitForExit(kStartTimeout);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(visibleWindows().empty());
    EXPECT_EQ(pixel(kFarX[0], kFarY[0]), kWhite);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, WineQuietCommandLineTest, ::testing::ValuesIn(kQuietCommandLines), quietCommandLineName);

} // namespace
