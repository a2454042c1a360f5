// The program under the real XScreenSaver daemon, listed as its only hack with `--root`. The
// daemon refuses to run as root, so it runs as a user of its own, made here when missing.

// GoogleTest before Xlib: Xlib's macros (None, Bool, ...) would break its templates.
#include <gtest/gtest.h>

#include "tests/e2e/XTestDriver.h"
#include "tests/e2e/XvfbServer.h"
#include "tests/e2e/program/ProgramProcess.h"
#include "tests/e2e/program/ScreenImage.h"
#include "tests/e2e/program/ScreenReads.h"
#include "tests/e2e/program/TestDesktop.h"
#include "tests/e2e/xscreensaver/SharedMemory.h"
#include "tests/e2e/xscreensaver/TestScreen.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace ondessa::e2e;
using namespace std::chrono_literals;

constexpr const char* kProgram = ONDESSA_VANTOR1_PATH;
constexpr const char* kUser = "ondessa-hack";
// Corners the picture and its trail cannot reach in the first seconds: it starts at the top
// left and heads right and down.
constexpr int kFarX[] = { 1010, 20 };
constexpr int kFarY[] = { 20, 740 };

std::optional<passwd> testUser()
{
    const passwd* entry = getpwnam(kUser);
    return entry ? std::optional<passwd>(*entry) : std::nullopt;
}

// The hack the daemon started, by its command line; 0 while there is none.
// The parent of `process`; 0 where it is gone.
pid_t parentOf(pid_t process)
{
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("PPid:", 0) == 0)
            return pid_t(std::stol(line.substr(5)));
    return 0;
}

// The hack a daemon started below `ancestor`: the other daemon test may run its own at the same
// time, on its own display.
pid_t findHack(pid_t ancestor)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream file(entry.path() / "cmdline");
        std::string program, option;
        if (!(std::getline(file, program, '\0') && std::getline(file, option, '\0') && program == kProgram && option == "--root"))
            continue;
        const pid_t hack = pid_t(std::stol(name));
        for (pid_t above = parentOf(hack); above > 1; above = parentOf(above))
            if (above == ancestor)
                return hack;
    }
    return 0;
}

// Running, not yet reaped counts as gone: a zombie holds nothing.
bool processGone(pid_t process)
{
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string pid, command, state;
    return !(stat >> pid >> command >> state) || state == "Z";
}

class XScreenSaverDaemonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (findOnPath("xscreensaver").empty())
            GTEST_SKIP() << "xscreensaver is not installed (scripts/setup.sh installs it)";
        if (!testUser()) {
            if (geteuid() != 0)
                GTEST_SKIP() << "no user " << kUser << " to run the daemon as, and not root to make one";
            // Idempotent: a test run alongside may have made it meanwhile.
            auto added = ProgramProcess::start({ "/usr/sbin/useradd", { "--create-home", "--shell", "/bin/sh", kUser }, "" });
            ASSERT_TRUE(added) << added.error().message;
            added.value().waitForExit(10000ms);
            ASSERT_TRUE(testUser()) << "useradd made no user " << kUser;
        }
        // A home of each test's own: the daemon reloads its settings when the file changes, so
        // a test run alongside must never write the file another test's daemon reads.
        const passwd user = *testUser();
        m_home = std::filesystem::path(user.pw_dir) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(m_home);
        ASSERT_EQ(chown(m_home.c_str(), user.pw_uid, user.pw_gid), 0);
        // The user ticked "Grab desktop images" (Debian's app-defaults say no).
        writeSettings("grabDesktopImages:\tTrue\n");

        const std::string failure = m_screen.start({ 1024, 768, 24, { "-noreset" } }); // the daemon needs the server to stay
        ASSERT_EQ(failure, "");
        m_driver->moveTo(500, 400);

        m_daemon.emplace(asUser({ "xscreensaver", "-no-splash" }));
        ASSERT_TRUE(waitUntil([&] { return command({ "xscreensaver-command", "-version" }) == 0; }, 15000ms))
            << "the daemon did not answer";
    }

    void TearDown() override
    {
        if (m_daemon && m_daemon->running()) {
            kill(m_daemon->processId(), SIGTERM); // runuser hands it on to the daemon
            m_daemon->waitForExit(3000ms);
        }
        m_daemon.reset();
    }

    const std::string& display() const { return m_screen.server->displayName(); }
    std::uint32_t pixel(int x, int y) { return pixelAt(*m_driver, x, y); }

    // Only our hack, chosen, at once; no lock, no fading, no splash; and `more`.
    void writeSettings(const std::string& more)
    {
        {
            std::ofstream settings(m_home / ".xscreensaver");
            settings << "timeout:\t0:01:00\ncycle:\t0:10:00\nlock:\tFalse\nfade:\tFalse\nunfade:\tFalse\nsplash:\tFalse\n"
                     << "mode:\tone\nselected:\t0\nprograms:\t" << kProgram << " --root \\n\n"
                     << more;
        }
        const passwd user = *testUser();
        ASSERT_EQ(chown((m_home / ".xscreensaver").c_str(), user.pw_uid, user.pw_gid), 0);
    }

    ProgramProcess asUser(std::vector<std::string> command)
    {
        std::vector<std::string> arguments { "-u", kUser, "--", "env", "HOME=" + m_home.string(), "DISPLAY=" + display() };
        arguments.insert(arguments.end(), command.begin(), command.end());
        auto started = ProgramProcess::start({ "/usr/sbin/runuser", arguments, display() });
        if (!started) {
            ADD_FAILURE() << started.error().message;
            std::abort();
        }
        return std::move(started).value();
    }

    // The exit status of a short command run as the user; -1 when it hangs.
    int command(std::vector<std::string> words)
    {
        ProgramProcess process = asUser(std::move(words));
        return process.waitForExit(5000ms).value_or(-1);
    }

    pid_t daemonsHack() const { return findHack(m_daemon->processId()); }

    std::filesystem::path m_home;
    TestScreen m_screen;
    std::optional<TestDesktop>& m_desktop = m_screen.desktop;
    std::optional<XTestDriver>& m_driver = m_screen.driver;
    std::optional<ProgramProcess> m_daemon;
};

TEST_F(XScreenSaverDaemonTest, TheHackShowsTheTintedDesktopAndThePictureStaysAndGoesWithTheDaemon)
{
    ASSERT_EQ(command({ "xscreensaver-command", "-activate" }), 0);
    pid_t hack = 0;
    ASSERT_TRUE(waitUntil([&] { return (hack = daemonsHack()) != 0; }, 10000ms)) << "the daemon started no hack";

    // The daemon's window shows the desktop it saved, through the glass, and the picture moving.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(waitUntil([&] { return pixel(kFarX[i], kFarY[i]) == kTint; }, 10000ms))
            << "pixel (" << kFarX[i] << "," << kFarY[i] << ") stayed " << std::hex << pixel(kFarX[i], kFarY[i]);
    PixelBox start = boxOfPixelsOtherThan(readScreen(*m_desktop), kTint);
    ASSERT_FALSE(start.isEmpty()) << "no picture";
    PixelBox moved;
    EXPECT_TRUE(waitUntil(
        [&] {
            moved = boxOfPixelsOtherThan(readScreen(*m_desktop), kTint);
            return moved.right > start.right + 30 && moved.bottom > start.bottom + 30;
        },
        5000ms))
        << "the picture did not move";
    EXPECT_LE(moved.left, 6);
    EXPECT_LE(moved.top, 6);

    // Not restarted: the same process all along (a failing hack is started again every few seconds).
    std::this_thread::sleep_for(3000ms);
    EXPECT_EQ(daemonsHack(), hack);
    EXPECT_FALSE(processGone(hack));

    // Real motion (XTest) unblanks: the daemon ends the hack, which goes at once and leaves nothing.
    for (int step = 0; step < 5; ++step) {
        m_driver->moveBy(30, 20);
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(waitUntil([&] { return processGone(hack); }, 2500ms)) << "the hack outlived the unblanking";
    EXPECT_EQ(sharedSegmentsCreatedBy(hack), 0);
    EXPECT_TRUE(waitUntil([&] { return pixel(kFarX[0], kFarY[0]) == kWhite; }, 3000ms)) << "the desktop did not come back";
    EXPECT_EQ(daemonsHack(), 0);
}

// With no grabDesktopImages line the system's app-defaults decide, and Debian's say no: the
// hack shows black behind the picture, never the desktop.
TEST_F(XScreenSaverDaemonTest, WithDebiansDefaultsTheBackdropIsBlack)
{
    writeSettings("");
    ASSERT_EQ(command({ "xscreensaver-command", "-activate" }), 0);
    pid_t hack = 0;
    ASSERT_TRUE(waitUntil([&] { return (hack = daemonsHack()) != 0; }, 10000ms)) << "the daemon started no hack";
    // The picture alone on black (the white desktop would fill the box), and the far corners
    // black, not tinted.
    PixelBox picture;
    EXPECT_TRUE(waitUntil(
        [&] {
            picture = boxOfPixelsOtherThan(readScreen(*m_desktop), 0x000000);
            return !picture.isEmpty() && picture.right < 700 && picture.bottom < 600;
        },
        10000ms))
        << "no picture on black: " << picture.left << "," << picture.top << " to " << picture.right << "," << picture.bottom;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(pixel(kFarX[i], kFarY[i]), 0x000000u) << "pixel (" << kFarX[i] << "," << kFarY[i] << ")";
}

} // namespace
