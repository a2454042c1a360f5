// The real program (vantor1) under a private headless KWin with two outputs, as a KDE Plasma user
// on Wayland has it: the desktop read through KWin's ScreenShot2 and tinted, what ends the saver
// and what does not, a window mapped while it runs, a copy of the program KWin does not know,
// and an idle watcher starting it.

#include <gtest/gtest.h>

#include "tests/e2e/program/MonitorArea.h"
#include "tests/e2e/wayland/CompositorFiles.h"
#include "tests/e2e/wayland/KWinCompositor.h"

#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include <linux/input-event-codes.h>

namespace {

using namespace ondessa::e2e;
using namespace std::chrono_literals;

constexpr const char* kProgram = ONDESSA_VANTOR1_PATH;
constexpr bool kProgramHasKWinCapture = ONDESSA_VANTOR1_HAS_KWIN_CAPTURE;

// One KWin for every test of this executable.
class KWinSession : public ::testing::Environment {
public:
    static inline KWinSession* current = nullptr;
    KWinSession() { current = this; }

    void SetUp() override
    {
        auto started = KWinCompositor::start({ .authorise = { kProgram }, .clientPath = ONDESSA_KWIN_TEST_CLIENT_PATH });
        if (started)
            kwin = std::move(started).value();
        else
            failure = started.error().message;
    }
    void TearDown() override { kwin.reset(); }

    std::unique_ptr<KWinCompositor> kwin;
    std::string failure;
};

[[maybe_unused]] const auto* const kSession
    = kProgramHasKWinCapture ? ::testing::AddGlobalTestEnvironment(new KWinSession()) : nullptr;

class KWinSaverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kProgramHasKWinCapture)
            GTEST_SKIP() << "vantor1 was built without KWin's capture (libsystemd-dev)";
        ASSERT_TRUE(KWinSession::current->failure.empty()) << KWinSession::current->failure;
    }

    void TearDown() override
    {
        m_program.reset(); // a saver a failed check left running
        for (const KWinOutput& output : kwin().outputs())
            EXPECT_TRUE(waitUntil([&] { return showsOnly(output, output.background); }, 5s))
                << output.name << " still shows the saver";
    }

    static KWinCompositor& kwin() { return *KWinSession::current->kwin; }
    static const KWinOutput& first() { return kwin().outputs()[0]; }
    static const KWinOutput& second() { return kwin().outputs()[1]; }
    ProgramProcess& program() { return *m_program; }

    ProgramProcess start(const std::string& executable, const std::string& argument)
    {
        ProgramLaunch launch = kwin().clientLaunch(executable, { argument });
        launch.errorPath = kwin().runtimeDirectory() + "/program-" + std::to_string(++m_starts) + ".err";
        m_errorPath = launch.errorPath;
        auto started = ProgramProcess::start(launch);
        if (!started) {
            ADD_FAILURE() << started.error().message;
            std::abort();
        }
        return std::move(started).value();
    }

    ScreenImage screenshot(const KWinOutput& output)
    {
        auto shot = kwin().screenshot(output);
        if (!shot) {
            ADD_FAILURE() << shot.error().message;
            return {};
        }
        return std::move(shot).value();
    }

    bool showsOnly(const KWinOutput& output, std::uint32_t rgb)
    {
        return areaIs(screenshot(output), { 0, 0, output.width, output.height }, rgb);
    }

    bool tintedAtTheCorners(const KWinOutput& output)
    {
        return ondessa::e2e::tintedAtTheCorners(screenshot(output), output.background);
    }

    // With the pointer resting at x, y of `output`, starts the saver and returns once both
    // outputs show their desktops through the glass.
    void startSaver(const KWinOutput& output, int x, int y)
    {
        ASSERT_TRUE(kwin().pointTo(output, x, y));
        m_program.emplace(start(kwin().authorised(kProgram), "/s"));
        for (const KWinOutput& each : kwin().outputs()) {
            ASSERT_TRUE(waitUntil([&] { return !program().running() || tintedAtTheCorners(each); }, 10s))
                << each.name << " does not show its tinted desktop";
            ASSERT_TRUE(program().running()) << "the saver ended: " << errorText();
        }
    }

    void expectStillRunning()
    {
        EXPECT_FALSE(program().waitForExit(500ms).has_value()) << "the saver ended: " << errorText();
    }

    void expectEnds()
    {
        const std::optional<int> status = program().waitForExit(5s);
        ASSERT_TRUE(status.has_value()) << "the saver is still running";
        EXPECT_EQ(*status, 0) << errorText();
        EXPECT_EQ(errorText(), "");
    }

    std::vector<std::string> errorLines() { return readLines(m_errorPath); }
    std::string errorText() { return readFile(m_errorPath); }

    std::optional<ProgramProcess> m_program;
    std::string m_errorPath;
    int m_starts = 0;
};

// KWin's screenshots of both outputs come back tinted, the picture starts at the top left of the
// first and moves right and down leaving a trail, and the second shows nothing but its glass.
TEST_F(KWinSaverTest, TintsBothOutputsAndThePictureMovesOnTheFirst)
{
    startSaver(first(), 900, 700);
    const std::uint32_t tint = tinted(first().background);
    const PixelBox start = boxOfPixelsOtherThan(screenshot(first()), tint);
    ASSERT_FALSE(start.isEmpty()) << "no picture on the first output";
    EXPECT_LE(start.left, 6);
    EXPECT_LE(start.top, 6);
    EXPECT_TRUE(showsOnly(second(), tinted(second().background))) << "the second output shows more than its tinted desktop";

    PixelBox moved;
    EXPECT_TRUE(waitUntil(
        [&] {
            moved = boxOfPixelsOtherThan(screenshot(first()), tint);
            return moved.right >= start.right + 40 && moved.bottom >= start.bottom + 30;
        },
        10s))
        << "the picture did not move: box " << moved.left << "," << moved.top << " - " << moved.right << "," << moved.bottom;
    EXPECT_EQ(moved.left, start.left) << "no trail";
    EXPECT_EQ(moved.top, start.top) << "no trail";

    ASSERT_TRUE(kwin().click());
    expectEnds();
}

struct InputCase {
    const char* name;
    int output; // where the pointer rests
    std::vector<std::pair<double, double>> moves; // after a first move there, which only places it
    std::optional<std::uint32_t> key;
    std::optional<std::uint32_t> button;
    bool ends;
};

class KWinSaverInputTest : public KWinSaverTest, public ::testing::WithParamInterface<InputCase> { };

TEST_P(KWinSaverInputTest, KeysClicksAndJumpsEndItAndTwoPixelMovesDoNot)
{
    const InputCase& input = GetParam();
    const KWinOutput& output = kwin().outputs()[std::size_t(input.output)];
    startSaver(output, 300, 200);
    ASSERT_TRUE(kwin().pointTo(output, 150, 120));
    expectStillRunning();
    for (const auto& [dx, dy] : input.moves) {
        ASSERT_TRUE(kwin().moveBy(dx, dy));
        std::this_thread::sleep_for(20ms);
    }
    if (input.key) {
        ASSERT_TRUE(kwin().pressKey(*input.key));
    }
    if (input.button) {
        ASSERT_TRUE(kwin().click(*input.button));
    }
    if (!input.ends) {
        expectStillRunning();
        ASSERT_TRUE(kwin().click());
    }
    expectEnds();
}

const std::vector<std::pair<double, double>> kNudges { { 2, 0 }, { 0, 2 }, { -2, 0 }, { 0, -2 }, { 2, 2 }, { -2, -2 } };

INSTANTIATE_TEST_SUITE_P(Inputs, KWinSaverInputTest,
    ::testing::Values(InputCase { "KeyA", 0, {}, KEY_A, {}, true }, InputCase { "Escape", 0, {}, KEY_ESC, {}, true },
        InputCase { "LeftClick", 0, {}, {}, KWinCompositor::kLeftButton, true },
        InputCase { "RightClickOnTheSecondOutput", 1, {}, {}, KWinCompositor::kRightButton, true },
        InputCase { "TwoPixelMoves", 0, kNudges, {}, {}, false },
        InputCase { "TwoPixelMovesThenThreeRight", 0, { { 2, 0 }, { 0, 2 }, { 3, 0 } }, {}, {}, true },
        InputCase { "ThreeUpOnTheSecondOutput", 1, { { 0, -3 } }, {}, {}, true }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// KWin puts a window mapped while the saver runs below it but gives it the keyboard: the saver
// ends at once, so the next key reaches a window the user can see.
TEST_F(KWinSaverTest, AWindowMappedWhileItRunsEndsIt)
{
    startSaver(first(), 500, 400);
    const std::string saverErrors = m_errorPath;
    ProgramProcess dialog = start(kwin().authorised(kProgram), "/c");
    m_errorPath = saverErrors;
    expectEnds();
    EXPECT_TRUE(waitUntil([&] { return !showsOnly(first(), first().background); }, 5s)) << "no dialog";
    EXPECT_TRUE(dialog.running()) << "the dialog ended";
    dialog.kill();
}

// A copy of the program no desktop entry names is refused by KWin: the saver says what to
// install in one line, shows nothing and ends with status 1.
TEST_F(KWinSaverTest, WithoutItsDesktopEntrySaysWhatToInstallInOneLine)
{
    const std::string unlisted = kwin().unauthorised(kProgram);
    ASSERT_FALSE(unlisted.empty());
    m_program.emplace(start(unlisted, "/s"));
    const std::optional<int> status = program().waitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "the saver is still running";
    EXPECT_EQ(*status, 1);
    const std::vector<std::string> lines = errorLines();
    ASSERT_EQ(lines.size(), 1u) << "stderr: " << ::testing::PrintToString(lines);
    EXPECT_NE(lines.front().find("Exec=" + unlisted), std::string::npos) << lines.front();
    EXPECT_NE(lines.front().find("X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2"), std::string::npos) << lines.front();
}

// The README's idle recipe for Plasma, with a second for ten minutes: swayidle (which KWin's idle
// protocol serves) starts the saver once the session is idle.
TEST_F(KWinSaverTest, TheReadmeIdleRecipeStartsTheSaver)
{
    const std::string swayidle = findOnPath("swayidle");
    if (swayidle.empty())
        GTEST_SKIP() << "swayidle is not installed (scripts/setup.sh installs it)";
    // As in README.md: swayidle -w timeout 600 'vantor1 /s &'
    auto daemon = ProgramProcess::start(kwin().clientLaunch(swayidle, { "-w", "timeout", "1", "'" + kwin().authorised(kProgram) + "' /s &" }));
    ASSERT_TRUE(daemon) << daemon.error().message;
    EXPECT_TRUE(waitUntil([&] { return tintedAtTheCorners(second()); }, 10s)) << "the saver did not start on idle";
    daemon.value().kill(); // or the next idle second would start it again
    ASSERT_TRUE(kwin().click());
}

} // namespace
