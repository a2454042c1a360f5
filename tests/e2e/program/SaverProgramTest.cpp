// The real program (vantor1) on a private Xvfb, driven and observed from outside as a user
// would: what "/S" shows, what ends it, what it leaves behind, and the command lines that open
// nothing.

// GoogleTest before Xlib: Xlib's macros (None, Bool, ...) would break its templates.
#include <gtest/gtest.h>

#include "tests/e2e/QuietCommandLines.h"
#include "tests/e2e/XTestDriver.h"
#include "tests/e2e/XvfbServer.h"
#include "tests/e2e/program/ProgramProcess.h"
#include "tests/e2e/program/ScreenReads.h"
#include "tests/e2e/program/TestDesktop.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace ondessa::e2e;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The path comes from a macro defined outside this code, so the tests run the built program itself
// and not code linked into the test.
constexpr const char* kProgram = ONDESSA_VANTOR1_PATH;
// When false, SaverSilentCompositorTest skips its tests, which need a program that tries Wayland
// at all.
constexpr bool kProgramHasWayland = ONDESSA_VANTOR1_HAS_WAYLAND;
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kPictureWidth = 213; // 3200 x 4600 twips at 15 twips a pixel
constexpr int kPictureHeight = 307;
// Corners the picture and its trail cannot reach in the first seconds: it starts at the top
// left and heads right and down.
constexpr int kFarX[] = { 1010, 20 };
// Read together with kFarX by index: the two points are (1010, 20) near the top right and (20,
// 740) near the bottom left. Both lie inside a 1024 x 768 screen; a change of screen size must
// keep them there.
constexpr int kFarY[] = { 20, 740 };

// Gives each test its own X server with a white desktop, a driver for input and at most one main
// saver in m_program. A second saver is kept in a local of the test, so that the helpers below go
// on speaking of the first.
class SaverProgramTest : public ::testing::Test {
protected:
    // Virtual because SetUp reads it before starting the server: a derived fixture changes the
    // server by overriding this, not by acting after SetUp.
    virtual XvfbOptions serverOptions() const { return { kScreenWidth, kScreenHeight, 24 }; }

    // The server must be up before the desktop and the driver can connect to it. A failed ASSERT
    // here makes GoogleTest skip the test body, so the accessors below may dereference their
    // optionals without a check.
    void SetUp() override
    {
        auto server = XvfbServer::start(serverOptions());
        ASSERT_TRUE(server) << server.error().message;
        m_server.emplace(std::move(server).value());
        auto opened = TestDesktop::open(display());
        ASSERT_TRUE(opened) << opened.error().message;
        m_desktop.emplace(std::move(opened).value());
        auto connected = XTestDriver::connect(display());
        ASSERT_TRUE(connected) << connected.error().message;
        m_driver.emplace(std::move(connected).value());

        // The colour the pixel checks rest on: kWhite means the bare desktop and kTint the same
        // desktop seen through the glass.
        desktop().paintSolid(kWhite);
        // A known start for the pointer, so that a test does not depend on where the server puts
        // it.
        driver().moveTo(500, 400);
    }

    void TearDown() override
    {
        m_program.reset(); // kills a saver a failed check left running, before its display goes
        if (!m_errorPath.empty())
            std::filesystem::remove(m_errorPath);
    }

    const std::string& display() const { return m_server->displayName(); }
    TestDesktop& desktop() { return *m_desktop; }
    XTestDriver& driver() { return *m_driver; }
    ProgramProcess& program() { return *m_program; }

    ProgramProcess startProgram(const std::vector<std::string>& arguments)
    {
        return launchProgram({ kProgram, arguments, display() });
    }

    // The return type rules out ASSERT_, which needs a void function. With no process to return, a
    // failed start is reported and then abort ends the whole test program, including the tests
    // still to come.
    ProgramProcess launchProgram(const ProgramLaunch& launch)
    {
        auto started = ProgramProcess::start(launch);
        if (!started) {
            ADD_FAILURE() << started.error().message;
            std::abort();
        }
        return std::move(started).value();
    }

    // Starts the saver and returns once its window covers the screen with the tinted desktop.
    void startSaver(const std::string& saverSwitch) { startSaver({ kProgram, { saverSwitch }, display() }); }

    // The window can be up before its picture of the desktop is, so both far pixels are polled as
    // well. Seeing the tint at two opposite corners shows that the glass spans the screen. A
    // failed ASSERT_ leaves this function only; the calling test goes on.
    void startSaver(const ProgramLaunch& launch)
    {
        // The new process is started before emplace destroys the old one, so a test that calls
        // this twice has to see the first saver end beforehand.
        m_program.emplace(launchProgram(launch));
        const auto window = driver().waitForFullScreen(5000ms);
        ASSERT_TRUE(window) << window.error().message;
        EXPECT_EQ(window.value().name, "Velora Screen Saver");
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(waitUntil([&] { return pixel(kFarX[i], kFarY[i]) == kTint; }, 5000ms))
                << "pixel (" << kFarX[i] << "," << kFarY[i] << ") stayed " << std::hex << pixel(kFarX[i], kFarY[i]);
    }

    // One pixel through the driver's connection, for polling; capture() reads a whole screen
    // through the desktop's, for checks that must see one moment.
    std::uint32_t pixel(int x, int y) { return pixelAt(driver(), x, y); }
    ScreenImage capture() { return readScreen(desktop()); }

    void expectSaverEndsWithStatusZero()
    {
        // An empty result means the time ran out with the process still alive, so it has to be
        // ruled out before the status is read.
        const std::optional<int> status = program().waitForExit(5000ms);
        ASSERT_TRUE(status.has_value()) << "the saver is still running";
        EXPECT_EQ(*status, 0);
    }

    // Passing takes the full 300 ms, because only the absence of an exit in that time counts. The
    // window check then waits no longer: a living process without its full-screen window fails
    // too.
    void expectStillRunning()
    {
        EXPECT_FALSE(program().waitForExit(300ms).has_value()) << "the saver ended";
        EXPECT_TRUE(driver().waitForFullScreen(0ms));
    }

    // What a user sees once the saver has gone: their desktop, their keyboard, their cursor.
    void expectEndedCleanly()
    {
        // Meant to follow expectSaverEndsWithStatusZero(). Only the window gets time to go; the
        // grabs, the cursor and the pixel are each read once, after it.
        EXPECT_TRUE(driver().waitForWindowGone("", 2000ms)) << "the full-screen window is still there";
        EXPECT_FALSE(driver().keyboardGrabbed());
        EXPECT_FALSE(driver().pointerGrabbed());
        const auto hidden = driver().cursorHidden();
        ASSERT_TRUE(hidden) << hidden.error().message;
        EXPECT_FALSE(hidden.value()) << "the cursor is still hidden";
        // White and not the tint: the glass is gone from the corner and the desktop as SetUp
        // painted it is back.
        EXPECT_EQ(pixel(kFarX[0], kFarY[0]), kWhite);
    }

    // A fresh file for a child's stderr, removed with the test.
    std::string errorPath()
    {
        // The process id keeps test programs running side by side apart. Within one test each call
        // gives the same path and deletes what was there, so only one child's output can be kept
        // at a time.
        m_errorPath = std::filesystem::temp_directory_path() / ("vantor1-test-stderr-" + std::to_string(getpid()));
        std::filesystem::remove(m_errorPath);
        return m_errorPath;
    }

    // To be read once the child has exited, or lines may still be on their way. A file that is
    // empty or cannot be opened gives no lines, which is how the tests check for silence. A last
    // line without a line end still counts.
    std::vector<std::string> errorLines()
    {
        std::ifstream errors(m_errorPath);
        std::vector<std::string> lines;
        for (std::string line; std::getline(errors, line);)
            lines.push_back(line);
        return lines;
    }

    // Empty until errorPath() is called, which tells TearDown whether there is a file to delete.
    std::string m_errorPath;
    // Declared in the order SetUp fills them. Members are destroyed in reverse, so the driver and
    // the desktop go before the server they are connected to.
    std::optional<XvfbServer> m_server;
    std::optional<TestDesktop> m_desktop;
    std::optional<XTestDriver> m_driver;
    std::optional<ProgramProcess> m_program;
};

TEST_F(SaverProgramTest, ShowsTheTintedDesktopAndABouncingPictureThatLeavesATrail)
{
    startSaver("/S");
    EXPECT_TRUE(driver().keyboardGrabbed());
    EXPECT_TRUE(driver().pointerGrabbed());
    const auto hidden = driver().cursorHidden();
    ASSERT_TRUE(hidden) << hidden.error().message;
    EXPECT_TRUE(hidden.value()) << "the cursor shows over the saver";

    // Everything that is not the tint is the picture or its trail; it starts at the top left.
    const ScreenImage first = capture();
    // The trail is not erased, so the left and top of this box stay where the picture was first
    // drawn, even if the capture comes some steps later. That is why a limit of 6 pixels holds
    // without exact timing.
    const PixelBox start = boxOfPixelsOtherThan(first, kTint);
    ASSERT_FALSE(start.isEmpty()) << "no picture on the screen";
    EXPECT_LE(start.left, 6);
    EXPECT_LE(start.top, 6);

    // It moves right and down, painting over without erasing.
    ScreenImage later;
    // Declared outside the lambda, so that after the wait they hold the very capture that met the
    // condition, and on a timeout the last box for the message.
    PixelBox moved;
    ASSERT_TRUE(waitUntil(
        [&] {
            later = capture();
            moved = boxOfPixelsOtherThan(later, kTint);
            // The box spans every position so far: it must be at least 213 + 60 = 273 wide and 307
            // + 50 = 357 high, which a picture standing still cannot reach.
            return moved.right - moved.left >= kPictureWidth + 60 && moved.bottom - moved.top >= kPictureHeight + 50;
        },
        5000ms))
        << "the picture did not move: box " << moved.left << "," << moved.top << " - " << moved.right << "," << moved.bottom;
    // Equal and not merely close: if the picture erased its old place, the left and top edges
    // would move along with it.
    EXPECT_EQ(moved.left, start.left);
    EXPECT_EQ(moved.top, start.top);
    EXPECT_GT(moved.right, start.right);
    EXPECT_GT(moved.bottom, start.bottom);

    // The trail: the strip the first pictures covered, left of where the picture is now, still
    // shows picture pixels rather than the tinted desktop.
    const int pictureLeft = moved.right - kPictureWidth;
    // With the narrowest box accepted above, 273 wide, the picture's left edge is 60 pixels from
    // the box's. The strip then has 59 columns by 305 rows, 17995 pixels, and more than 16195 of
    // them must be neither tint nor white. The one-pixel margin leaves out the picture's own
    // border.
    int trail = 0;
    int strip = 0;
    for (int y = moved.top + 1; y < moved.top + kPictureHeight - 1; ++y)
        for (int x = moved.left + 1; x < pictureLeft; ++x, ++strip)
            trail += later.at(x, y) != kTint && later.at(x, y) != kWhite;
    // Makes sure the loop compared something before its share is judged.
    ASSERT_GT(strip, 0);
    EXPECT_GT(trail, strip * 9 / 10) << trail << " of " << strip << " trail pixels are picture pixels";
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(later.at(kFarX[i], kFarY[i]), kTint);

    driver().click(1);
    expectSaverEndsWithStatusZero();
    expectEndedCleanly();
}

// A relative pointer move in pixels, used both for the nudges that must be ignored and for the
// jumps that must end the saver.
struct PointerJump {
    int dx;
    int dy;
};

// WithParamInterface and not TestWithParam, because SaverProgramTest already derives from
// ::testing::Test and a second such base would be ambiguous. The other parameterised fixtures here
// do the same.
class SaverPointerTest : public SaverProgramTest, public ::testing::WithParamInterface<PointerJump> { };

TEST_P(SaverPointerTest, SmallMovesKeepItRunningAndAJumpOfThreePixelsEndsIt)
{
    startSaver("/s");
    // The first move only tells the saver where the pointer is, however far it went.
    driver().moveTo(100, 120);
    expectStillRunning();
    // Two pixels at a time, in every direction, is a table being nudged: keep running.
    const PointerJump nudges[] = { { 2, 0 }, { 0, 2 }, { -2, 0 }, { 0, -2 }, { 2, 2 }, { -2, 2 }, { 2, -2 }, { -2, -2 } };
    // The nudges add up to zero, but on the way they go further than the limit from the start:
    // after the sixth the pointer is at (100, 124), four pixels below (100, 120). The saver must
    // therefore measure from one move to the next, not from where it began.
    for (const PointerJump& nudge : nudges) {
        // The pause after each move lets the saver see it by itself. Run together, { 2, 2 } and {
        // -2, 2 } would look like one move of four pixels down.
        driver().moveBy(nudge.dx, nudge.dy);
        std::this_thread::sleep_for(20ms);
    }
    expectStillRunning();

    // Three pixels along one axis are enough, in either direction; with the nudges above this
    // fixes the limit between two and three.
    driver().moveBy(GetParam().dx, GetParam().dy);
    expectSaverEndsWithStatusZero();
    expectEndedCleanly();
}

INSTANTIATE_TEST_SUITE_P(Jumps, SaverPointerTest,
    ::testing::Values(PointerJump { 3, 0 }, PointerJump { 0, 3 }, PointerJump { -3, 0 }, PointerJump { 0, -3 }, PointerJump { -40, 25 }),
    [](const auto& testCase) {
        // GoogleTest allows only letters, digits and underscores in these names, so the sign is
        // spelt out: { -40, 25 } becomes "ByMinus40x25".
        const auto name = [](int value) { return (value < 0 ? "Minus" : "") + std::to_string(std::abs(value)); };
        return "By" + name(testCase.param.dx) + "x" + name(testCase.param.dy);
    });

struct ClickCase {
    const char* saverSwitch;
    int button;
    const char* name;
};

class SaverClickTest : public SaverProgramTest, public ::testing::WithParamInterface<ClickCase> { };

TEST_P(SaverClickTest, AnyButtonEndsIt)
{
    startSaver(GetParam().saverSwitch);
    driver().click(GetParam().button);
    expectSaverEndsWithStatusZero();
    expectEndedCleanly();
}

// The switch also varies: "/S", "/s" and "/S" with anything after it all run the saver.
INSTANTIATE_TEST_SUITE_P(Buttons, SaverClickTest,
    ::testing::Values(ClickCase { "/S", 1, "LeftAfterUpperS" }, ClickCase { "/s", 3, "RightAfterLowerS" },
        ClickCase { "/Sxyz", 2, "MiddleAfterSWithSuffix" }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The parameter is the key as the driver takes it, and also the source of the test's name.
class SaverKeyTest : public SaverProgramTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(SaverKeyTest, AnyKeyEndsItAndNeverReachesTheWindowBelow)
{
    // A window of another program holds the focus; first make sure it does see keys.
    desktop().showKeyWitness(40, 500, 200, 100, kWhite);
    // Shows that the witness counts keys. Without this, a witness that had no focus would let the
    // check at the end pass for nothing.
    ASSERT_TRUE(driver().key("b"));
    ASSERT_TRUE(waitUntil([&] { return desktop().keyPressesSeen() == 1; }, 2000ms)) << "the witness sees no keys";

    startSaver("/S");
    // A key sent before the grab would rightly go to the witness, so the grab is made certain
    // first.
    ASSERT_TRUE(driver().keyboardGrabbed());
    ASSERT_TRUE(driver().key(GetParam()));
    expectSaverEndsWithStatusZero();
    // Still the one "b" from before the saver. The count is read after the saver has exited, so a
    // key passed on during its end would show as well.
    EXPECT_EQ(desktop().keyPressesSeen(), 1) << "a key reached the window under the saver";
    expectEndedCleanly();
}

INSTANTIATE_TEST_SUITE_P(Keys, SaverKeyTest, ::testing::Values("a", "Escape", "Return", "space", "F1", "shift", "ctrl+c"),
    [](const auto& testCase) {
        std::string name = testCase.param;
        // "ctrl+c" becomes "ctrlc", as a plus sign is not allowed in a test name.
        std::erase(name, '+');
        return name;
    });

TEST_F(SaverProgramTest, ASecondSaverEndsAtOnceAndTheFirstKeepsRunning)
{
    startSaver("/S");
    // The first saver's own window is in this count, so the check below compares with it and not
    // with zero.
    const int windowsBefore = desktop().windowsShownByOthers();

    // Held in a local so that m_program stays the first saver, the one that expectStillRunning()
    // looks at.
    ProgramProcess second = launchProgram({ kProgram, { "/S" }, display(), errorPath() });
    const std::optional<int> status = second.waitForExit(3000ms);
    ASSERT_TRUE(status.has_value()) << "the second saver is still running";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(desktop().windowsShownByOthers(), windowsBefore) << "the second saver opened a window";
    EXPECT_EQ(errorLines(), std::vector<std::string> {}) << "a second saver ends silently";

    expectStillRunning();
    EXPECT_TRUE(driver().keyboardGrabbed());
    driver().click(1);
    expectSaverEndsWithStatusZero();
    expectEndedCleanly();
}

// Another client takes the selection that marks a running saver, as a second saver would.
class SaverInstanceMarkTest : public SaverProgramTest {
protected:
    // Must be the name the program itself claims, and the message is searched for it too.
    static constexpr const char* kFirstMark = "_ONDESSA_VANTOR1_INSTANCE_0";

    // An X selection has one owner at a time: claiming it takes it from a running saver without
    // touching that saver's window or grabs.
    void takeMark(bool take) { desktop().ownSelection(kFirstMark, take); }
};

TEST_F(SaverInstanceMarkTest, AMarkHeldByAProgramThatIsNoSaverIsNamedAndNothingStarts)
{
    takeMark(true);
    ProgramProcess saver = launchProgram({ kProgram, { "/S" }, display(), errorPath() });
    const std::optional<int> status = saver.waitForExit(3000ms);
    ASSERT_TRUE(status.has_value()) << "the saver started";
    // Status 0 although a line is printed: a mark that is held ends the start the same way as a
    // second saver does. Held input, in the tests below, gives 1.
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(desktop().windowsShownByOthers(), 0) << "it showed a window";
    const std::vector<std::string> lines = errorLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(kFirstMark), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("not a saver"), std::string::npos) << lines[0];
}

TEST_F(SaverInstanceMarkTest, ASaverWhoseMarkWasTakenAndGivenUpIsNamedByTheNextOne)
{
    startSaver("/S");
    // Taking the mark and giving it up leaves it without an owner while the first saver still runs
    // and holds the input. That gets the second saver past the mark and on to the grabs.
    takeMark(true);
    takeMark(false);
    // Nothing marks the first saver now: the second claims the mark and finds the input held.
    ProgramProcess second = launchProgram({ kProgram, { "/S" }, display(), errorPath() });
    // Longer than the 3 seconds used where the mark is held, because a saver that finds the input
    // held keeps trying for a while before it gives up.
    const std::optional<int> status = second.waitForExit(10000ms);
    ASSERT_TRUE(status.has_value()) << "the second saver is still running";
    EXPECT_EQ(*status, 1);
    const std::vector<std::string> lines = errorLines();
    ASSERT_EQ(lines.size(), 1u);
    // The process number must be that of the first saver, so a message that merely guesses at some
    // saver does not pass.
    EXPECT_NE(lines[0].find("another saver (process " + std::to_string(program().processId()) + ")"), std::string::npos)
        << lines[0];
    expectStillRunning();
    driver().click(1);
    expectSaverEndsWithStatusZero();
    expectEndedCleanly();
}

// Display names that reach the same display, and a second start in another environment: the
// file places an earlier version used are planted with directories, which must change nothing.
struct InstanceVariant {
    const char* first; // display name patterns, N standing for the display's number
    const char* second;
    bool secondWithoutRuntimeDirectory;
    bool plantOldLockPaths;
    const char* name;
};

class SaverInstanceTest : public SaverProgramTest, public ::testing::WithParamInterface<InstanceVariant> {
protected:
    // display() is ":5", say, and its number "5" replaces the first capital N: ":N.0" gives ":5.0"
    // and "unix:N" gives "unix:5". A pattern without an N makes replace throw.
    std::string displayNamed(std::string pattern)
    {
        pattern.replace(pattern.find('N'), 1, display().substr(1));
        return pattern;
    }
};

TEST_P(SaverInstanceTest, OneSaverPerDisplayHoweverItIsReached)
{
    const InstanceVariant& variant = GetParam();
    const std::filesystem::path runtimeDirectory
        = std::filesystem::temp_directory_path() / ("vantor1-test-runtime-" + std::to_string(getpid()));
    std::filesystem::create_directories(runtimeDirectory);
    // The first path is inside the runtime directory, the second in the shared temporary folder
    // under the user's id.
    const std::filesystem::path planted[] = { runtimeDirectory / ("vantor1-" + display() + ".lock"),
        std::filesystem::temp_directory_path() / ("vantor1-" + std::to_string(getuid()) + "-" + display() + ".lock") };
    // Directories and not files, because a program that tried to open one of these paths for
    // writing would fail on it.
    if (variant.plantOldLockPaths)
        for (const auto& path : planted)
            std::filesystem::create_directories(path);
    const std::string inRuntimeDirectory = "XDG_RUNTIME_DIR=" + runtimeDirectory.string();

    startSaver({ kProgram, { "/S" }, displayNamed(variant.first), {}, { inRuntimeDirectory } });
    const int shownBefore = desktop().windowsShownByOthers();
    ProgramLaunch second { kProgram, { "/S" }, displayNamed(variant.second) };
    // The first saver always gets the runtime directory; taking it from the second shows that
    // finding the first does not depend on a shared folder.
    if (variant.secondWithoutRuntimeDirectory)
        second.unset = { "XDG_RUNTIME_DIR" };
    else
        second.environment = { inRuntimeDirectory };
    ProgramProcess secondSaver = launchProgram(second);
    const std::optional<int> status = secondSaver.waitForExit(3000ms);
    // Cleaned up before the first ASSERT_, which would otherwise leave the folders behind on a
    // failure. The first planted path goes with the runtime directory; the second is outside it
    // and needs its own call, which does nothing if it was not planted.
    std::filesystem::remove_all(runtimeDirectory);
    std::filesystem::remove_all(planted[1]);

    ASSERT_TRUE(status.has_value()) << "the second saver is still running";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(desktop().windowsShownByOthers(), shownBefore) << "the second saver showed a window";
    expectStillRunning();
    driver().click(1);
    expectSaverEndsWithStatusZero();
    expectEndedCleanly();
}

INSTANTIATE_TEST_SUITE_P(Variants, SaverInstanceTest,
    ::testing::Values(InstanceVariant { ":N", ":N.0", false, false, "ScreenNumberAdded" },
        InstanceVariant { ":N.0", "unix:N", false, false, "UnixPrefix" },
        InstanceVariant { "unix:N", ":N", true, false, "SecondWithoutRuntimeDirectory" },
        InstanceVariant { ":N", ":N", true, true, "OldLockPathsPlanted" }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct HeldInput {
    bool keyboard;
    bool pointer;
    const char* what; // as the message names it
    const char* name;
};

class SaverGrabTest : public SaverProgramTest, public ::testing::WithParamInterface<HeldInput> { };

TEST_P(SaverGrabTest, InputHeldByAnotherProgramCoversNothingAndEndsWithAMessage)
{
    // The desktop's connection plays the other program, holding one or both of the grabs until the
    // test ends.
    ASSERT_TRUE(desktop().holdGrabs(GetParam().keyboard, GetParam().pointer));
    ProgramProcess saver = launchProgram({ kProgram, { "/S" }, display(), errorPath() });
    // The saver retries for a while before it gives up, so it gets more time here than a second
    // saver that ends at once.
    const std::optional<int> status = saver.waitForExit(10000ms);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(desktop().windowsShownByOthers(), 0) << "it showed a window";
    EXPECT_EQ(pixel(kFarX[0], kFarY[0]), kWhite);
    const std::vector<std::string> lines = errorLines();
    ASSERT_EQ(lines.size(), 1u);
    // The " (" after the name matters: "the keyboard (" does not match a message about "the
    // keyboard and the pointer (", so each case accepts its own wording only.
    EXPECT_NE(lines[0].find(std::string("another program holds ") + GetParam().what + " ("), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Held, SaverGrabTest,
    ::testing::Values(HeldInput { true, true, "the keyboard and the pointer", "Both" },
        HeldInput { true, false, "the keyboard", "KeyboardOnly" }, HeldInput { false, true, "the pointer", "PointerOnly" }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(SaverProgramTest, InputReleasedWithinTheRetryTimeLetsTheSaverStart)
{
    ASSERT_TRUE(desktop().holdGrabs(true, true));
    // Not startSaver(), which waits for a window that cannot come while the grabs are held.
    m_program.emplace(startProgram({ "/S" }));
    // Has to be shorter than the time the saver keeps trying, or it would have ended before the
    // grabs are released.
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(desktop().windowsShownByOthers(), 0) << "it covered the screen without the input";
    desktop().releaseGrabs();
    ASSERT_TRUE(driver().waitForFullScreen(5000ms));
    ASSERT_TRUE(waitUntil([&] { return pixel(kFarX[0], kFarY[0]) == kTint; }, 5000ms));
    EXPECT_TRUE(driver().keyboardGrabbed());
    EXPECT_TRUE(driver().pointerGrabbed());
    driver().click(1);
    expectSaverEndsWithStatusZero();
    expectEndedCleanly();
}

TEST_F(SaverProgramTest, DestroyingTheSaverWindowEndsItQuietly)
{
    startSaver({ kProgram, { "/S" }, display(), errorPath() });
    // startSaver() has already seen the window, so no wait is needed; the call is for its id.
    const auto window = driver().waitForFullScreen(0ms);
    ASSERT_TRUE(window);
    desktop().destroy(window.value().id);
    expectSaverEndsWithStatusZero();
    expectEndedCleanly();
    // Xlib's default handling of a request on a destroyed window prints an error and exits with
    // status 1, so silence and status 0 together show that the saver copes with the loss.
    EXPECT_EQ(errorLines(), std::vector<std::string> {});
}

TEST_F(SaverProgramTest, AnUnmappedSaverWindowComesBackWithTheInput)
{
    startSaver("/S");
    const auto window = driver().waitForFullScreen(0ms);
    ASSERT_TRUE(window);
    // X releases a grab when its window is no longer viewable, so mapping the window again is not
    // enough: the saver has to take the input back as well.
    desktop().unmap(window.value().id);
    ASSERT_TRUE(waitUntil(
        [&] {
            // All four are read in the same round, so a window that is back without its glass or
            // without one of the grabs keeps the wait going.
            return driver().waitForFullScreen(0ms) && pixel(kFarX[0], kFarY[0]) == kTint && driver().keyboardGrabbed()
                && driver().pointerGrabbed();
        },
        5000ms))
        << "the saver did not come back";
    expectStillRunning();
    driver().click(1);
    expectSaverEndsWithStatusZero();
    expectEndedCleanly();
}

TEST_F(SaverProgramTest, AWindowMappedOverTheSaverIsCoveredAgain)
{
    startSaver("/S");
    // The cover spans x from 990 and y from 10, 40 pixels each way, so it hides the far point
    // (1010, 20) in red until the saver is on top again.
    desktop().showCover(kFarX[0] - 20, kFarY[0] - 10, 40, 40, 0xFF0000);
    ASSERT_TRUE(waitUntil([&] { return pixel(kFarX[0], kFarY[0]) == kTint; }, 3000ms))
        << "the window mapped later stays above the saver";
    expectStillRunning();
    driver().click(1);
    expectSaverEndsWithStatusZero();
    // Must come before expectEndedCleanly(), which expects white at the very point this window
    // covers.
    desktop().removeCover();
    expectEndedCleanly();
}

TEST_F(SaverProgramTest, AfterTheScreenShrinksTheWindowCoversTheNewScreen)
{
    startSaver("/S");
    const auto window = driver().waitForFullScreen(0ms);
    ASSERT_TRUE(window);
    // A server that cannot resize skips the test; TearDown then ends the saver that is already
    // running.
    if (!desktop().shrinkScreen(800, 600))
        GTEST_SKIP() << "this X server cannot change its size";
    // Asks by the id taken before the change, so it must be the same window that follows the
    // screen, not a new one.
    EXPECT_TRUE(waitUntil([&] { return desktop().windowSize(window.value().id) == std::pair { 800, 600 }; }, 3000ms))
        << "the saver window is " << desktop().windowSize(window.value().id).first << " wide";
    EXPECT_FALSE(program().waitForExit(300ms).has_value()) << "the saver ended";
    driver().click(1);
    // expectEndedCleanly() does not fit here: its pixel at x = 1010 is outside a screen 800 wide.
    expectSaverEndsWithStatusZero();
}

// Started with stderr closed, the display connection must not become descriptor 2; and where
// the server has no MIT-SHM, nothing is printed about it.
class SaverDescriptorTest : public SaverProgramTest, public ::testing::WithParamInterface<bool> {
protected:
    XvfbOptions serverOptions() const override
    {
        XvfbOptions options = SaverProgramTest::serverOptions();
        // The parameter says whether the server has MIT-SHM; false starts it with the extension
        // switched off.
        if (!GetParam())
            options.extraArguments = { "-extension", "MIT-SHM" };
        return options;
    }
};

TEST_P(SaverDescriptorTest, RunsAndEndsWithStderrClosedAndPrintsNothingOtherwise)
{
    // Two runs are needed, as a closed stderr cannot show what was printed: the first checks that
    // the saver works without it, the second that it stays silent with it.
    ProgramLaunch closed { kProgram, { "/S" }, display() };
    closed.closeErrorOutput = true;
    startSaver(closed);
    driver().click(1);
    expectSaverEndsWithStatusZero();
    expectEndedCleanly();

    // The first saver has ended by now. Were it still running, this one would find its mark and
    // end without a window.
    startSaver({ kProgram, { "/S" }, display(), errorPath() });
    driver().click(1);
    expectSaverEndsWithStatusZero();
    EXPECT_EQ(errorLines(), std::vector<std::string> {});
}

INSTANTIATE_TEST_SUITE_P(SharedMemory, SaverDescriptorTest, ::testing::Bool(),
    [](const auto& testCase) { return std::string(testCase.param ? "WithMitShm" : "WithoutMitShm"); });

class QuietCommandLineTest : public SaverProgramTest, public ::testing::WithParamInterface<QuietCommandLine> { };

TEST_P(QuietCommandLineTest, EndsAtOnceWithStatusZeroAndOpensNoWindow)
{
    ProgramProcess quiet = startProgram(GetParam().arguments);
    const std::optional<int> status = quiet.waitForExit(5000ms);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 0);
    // Opening nothing, it needs no display either.
    ProgramProcess withoutDisplay = launchProgram({ kProgram, GetParam().arguments, "", errorPath() });
    // Compared as an optional, so a process still running, which gives an empty one, fails like a
    // wrong status does.
    EXPECT_EQ(withoutDisplay.waitForExit(5000ms), std::optional<int>(0));
    EXPECT_EQ(errorLines(), std::vector<std::string> {});
    EXPECT_EQ(desktop().windowsShownByOthers(), 0);
    EXPECT_FALSE(driver().keyboardGrabbed());
    EXPECT_EQ(pixel(kFarX[0], kFarY[0]), kWhite);
}

// The cases and their names come from a shared header, so a command line added there is tested
// here as well.
INSTANTIATE_TEST_SUITE_P(CommandLines, QuietCommandLineTest, ::testing::ValuesIn(kQuietCommandLines), quietCommandLineName);

// The picture takes 60 steps a second whatever the monitor's refresh rate, seen from outside: it
// moves 3 pixels right a step until it meets the right edge, so the right edge of what is not
// the tint, in two screenshots a known time apart, counts the steps between them.
class SaverPaceTest : public SaverProgramTest, public ::testing::WithParamInterface<double> { };

TEST_P(SaverPaceTest, SixtyStepsASecondAtTheMonitorsRefreshRate)
{
    // The parameter changes only the rate the display reports; the limits below are the same for
    // each rate. A saver that took one step per refresh would be far above 65 at 144 Hz.
    ASSERT_TRUE(desktop().showRefreshRate(GetParam()));
    startSaver("/s");
    const PictureEdge first = readPictureEdge(desktop(), kTint);
    // At 60 steps of 3 pixels a second the edge moves about 360 pixels in this time. From 213 to
    // 1024 it has 811 pixels, some 4.5 seconds, so the start-up and this pause must fit in that
    // together.
    std::this_thread::sleep_for(2s);
    const PictureEdge last = readPictureEdge(desktop(), kTint);
    // After the edge is met the trail keeps the box at its full width, so further steps would no
    // longer be counted.
    ASSERT_LT(last.right, kScreenWidth) << "the picture reached the right edge: the count says nothing";
    // Within a few steps of 60: the machine is shared and the reads take time of their own.
    EXPECT_GE(stepsPerSecond(first, last), 55);
    EXPECT_LE(stepsPerSecond(first, last), 65);
}

INSTANTIATE_TEST_SUITE_P(Rates, SaverPaceTest, ::testing::Values(60.0, 144.0, 240.0),
    [](const ::testing::TestParamInfo<double>& rate) { return "Hz" + std::to_string(int(rate.param)); });

TEST(SaverProgramDisplayTest, AnUnreachableDisplayGivesOneClearMessageAndAFailureStatus)
{
    // A socket file at this path means the number may belong to a real server, and then the
    // display is not unreachable.
    if (std::filesystem::exists("/tmp/.X11-unix/X999"))
        GTEST_SKIP() << "display :999 exists here";
    const std::string errorPath = std::filesystem::temp_directory_path() / ("vantor1-error-" + std::to_string(getpid()));
    // Declared outside the block so that it outlives the process object, which is gone before the
    // file is read and deleted.
    std::optional<int> status;
    {
        auto started = ProgramProcess::start({ kProgram, { "/s" }, ":999", errorPath });
        ASSERT_TRUE(started) << started.error().message;
        status = started.value().waitForExit(5000ms);
    }
    std::ifstream errors(errorPath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(errors, line);)
        lines.push_back(line);
    std::filesystem::remove(errorPath);

    ASSERT_TRUE(status.has_value()) << "still running without a display";
    EXPECT_NE(*status, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("display"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(":999"), std::string::npos) << lines[0];
}

// WAYLAND_DISPLAY names a socket that takes the connection and never answers (nothing
// accepts it; the kernel completes the connection all the same): the saver gives it up after a
// few seconds and opens on X11 where DISPLAY names a server, else says why in one line.
class SaverSilentCompositorTest : public SaverProgramTest {
protected:
    void SetUp() override
    {
        // Before the base SetUp, so a skipped test starts no server. TearDown still runs after a
        // skip, which is why it checks the socket and the folder.
        if (!kProgramHasWayland)
            GTEST_SKIP() << "vantor1 was built without the Wayland backend";
        SaverProgramTest::SetUp();
        // Not const, because mkdtemp writes the real name over the X's in this string; m_folder
        // takes it only once the folder exists.
        std::string folder = std::filesystem::temp_directory_path() / "vantor1-silent-XXXXXX";
        ASSERT_TRUE(mkdtemp(folder.data()));
        m_folder = folder;
        m_socketPath = folder + "/wayland-silent";
        m_socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The address was zeroed and one byte is held back, so the path always ends in a zero
        // byte.
        std::strncpy(address.sun_path, m_socketPath.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Listening without ever calling accept is what makes the compositor silent: the saver's
        // connect succeeds, and then no answer comes.
        ASSERT_EQ(listen(m_socket, 4), 0);
    }

    void TearDown() override
    {
        // The base goes first and ends the saver while the socket still exists; only then are the
        // socket and its folder removed.
        SaverProgramTest::TearDown();
        if (m_socket >= 0)
            close(m_socket);
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
    }

    ProgramLaunch silentLaunch(const std::string& displayName)
    {
        // WAYLAND_DISPLAY holds a full path, which a Wayland client uses as it stands. An empty
        // displayName leaves the saver no X server to turn to.
        return { kProgram, { "/s" }, displayName, errorPath(), { "WAYLAND_DISPLAY=" + m_socketPath, "XDG_RUNTIME_DIR=" + m_folder } };
    }

    std::string m_folder;
    std::string m_socketPath;
    // -1 means no socket was made, as after a skip, and tells TearDown to close nothing.
    int m_socket = -1;
};

TEST_F(SaverSilentCompositorTest, WithAnXDisplayTheSaverRunsOnX11)
{
    m_program.emplace(launchProgram(silentLaunch(display())));
    // Not startSaver(), whose 5 seconds would have to cover the 3 seconds spent on the silent
    // socket as well as the normal start.
    const auto window = driver().waitForFullScreen(15000ms);
    ASSERT_TRUE(window) << window.error().message;
    ASSERT_TRUE(waitUntil([&] { return pixel(kFarX[0], kFarY[0]) == kTint; }, 5000ms));
    driver().click(1);
    expectSaverEndsWithStatusZero();
    // Turning to X11 is not an error, so nothing may be printed about the compositor that did not
    // answer.
    EXPECT_EQ(errorLines(), std::vector<std::string> {});
}

TEST_F(SaverSilentCompositorTest, WithoutAnXDisplayOneLineAndStatusOne)
{
    m_program.emplace(launchProgram(silentLaunch("")));
    // Well above the 3 seconds the message names, so running out of time here means a hang and not
    // a slow machine.
    const std::optional<int> status = program().waitForExit(15000ms);
    ASSERT_TRUE(status.has_value()) << "the saver hangs on the silent socket";
    EXPECT_EQ(*status, 1);
    const std::vector<std::string> lines = errorLines();
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    // The whole line is compared, so a change to the program's wording or to its time limit has to
    // be made here too.
    EXPECT_EQ(lines.front(), "vantor1: the Wayland display '" + m_socketPath + "' did not answer within 3 seconds");
}

} // namespace
