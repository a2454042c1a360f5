/*
 * Exercises the lock that keeps a second saver from running on one display. claim() answers true
 * when this saver must not start, whether another guard holds the lock or the lock cannot be used,
 * and false when it may run. A guard keeps its lock until it is destroyed or its process dies, so
 * the tests control the order of claims by the lifetime of guards. The fixture gives each test a
 * runtime folder of its own, and the parameterized tests put something in the lock's place before
 * two guards compete for it.
 */
#include "platform/backends/wayland/WaylandInstanceGuard.h"
#include "tests/linux/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ondessa::platform::wayland::WaylandInstanceGuard;
using ondessa::tests::TemporaryDirectory;

constexpr const char* kInstance = "Ondessa.vantor1.Instance";

class WaylandInstanceGuardTest : public ::testing::Test {
protected:
    // Returned by pointer so that a test can let go of a guard, and with it the lock, at a chosen
    // moment.
    std::unique_ptr<WaylandInstanceGuard> guard(const std::string& display)
    {
        return std::make_unique<WaylandInstanceGuard>(m_directory.path().string(), display, kInstance, "vantor1");
    }

    TemporaryDirectory m_directory;
};

TEST_F(WaylandInstanceGuardTest, SecondOnTheSameDisplayFindsTheFirstUntilItGoes)
{
    auto first = guard("wayland-1");
    ASSERT_FALSE(first->claim());
    EXPECT_FALSE(first->claim()) << "a later claim answers as the first did";
    auto second = guard("wayland-1");
    // Both guards live in one process, so a lock owned by the process as a whole would not keep
    // them apart.
    EXPECT_TRUE(second->claim());
    EXPECT_TRUE(second->claim());
    first.reset();
    EXPECT_FALSE(guard("wayland-1")->claim());
}

TEST_F(WaylandInstanceGuardTest, DisplayNamedByPathOrByNameIsOneDisplay)
{
    auto byName = guard("wayland-1");
    ASSERT_FALSE(byName->claim());
    // Nothing exists at the socket's path yet, so the name and the path must lead to the same lock
    // without the file's help.
    EXPECT_TRUE(guard((m_directory.path() / "wayland-1").string())->claim());
    // Where the socket exists, however its path is written.
    const int socketFile = open((m_directory.path() / "wayland-1").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(socketFile, 0);
    close(socketFile);
    auto resolved = guard("wayland-1");
    EXPECT_TRUE(resolved->claim());
    // byName made its claim before the file existed; the lock path must not change once the socket
    // appears, or two savers would hold different locks.
    EXPECT_EQ(resolved->lockPath(), byName->lockPath());
    // The folder has to exist, because the system resolves "sub/.." by passing through it.
    ASSERT_EQ(mkdir((m_directory.path() / "sub").c_str(), 0700), 0);
    EXPECT_TRUE(guard((m_directory.path() / "sub" / ".." / "wayland-1").string())->claim());
    EXPECT_TRUE(guard(m_directory.path().string() + "//wayland-1")->claim());
    EXPECT_FALSE(guard("wayland-2")->claim()) << "another compositor's session is not ours";
}

TEST_F(WaylandInstanceGuardTest, LockGoesWithAProcessKilledWhileHoldingIt)
{
    // The pipe tells the parent that the child has made its claim; without it the parent could
    // claim first and take the lock itself.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WaylandInstanceGuard held(m_directory.path().string(), "wayland-1", kInstance, "vantor1");
        // 'c' means the child got the lock, 'r' that it was refused.
        const char answer = held.claim() ? 'r' : 'c';
        (void)!write(ready[1], &answer, 1);
        // Keeps the guard alive until SIGKILL, which runs no destructor, so only the system can
        // release the lock. Should pause() return, _exit skips the destructors and exit handlers
        // copied from the parent by fork.
        pause();
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'c');
    EXPECT_TRUE(guard("wayland-1")->claim());
    kill(child, SIGKILL);
    // Waits until the child is really gone; a claim made right after kill() could still meet its
    // lock.
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(guard("wayland-1")->claim());
    close(ready[0]);
    close(ready[1]);
}

// However the runtime folder is given, savers of one compositor meet at one lock beside its socket.
TEST_F(WaylandInstanceGuardTest, RuntimeFolderUnsetOrElsewhereStillFindsTheFirst)
{
    // The display is given as a full path here, so the lock can be placed without any help from
    // the runtime folder.
    const std::string socket = (m_directory.path() / "wayland-1").string();
    auto first = guard("wayland-1");
    ASSERT_FALSE(first->claim());
    TemporaryDirectory elsewhere;
    // Without write permission, an ordinary user's guard could not create a lock in this folder if
    // it wrongly chose it.
    chmod(elsewhere.path().c_str(), 0500);
    for (const std::string& runtime : { std::string(), std::string("/"), elsewhere.path().string(), std::string("relative") }) {
        WaylandInstanceGuard second(runtime, socket, kInstance, "vantor1");
        EXPECT_EQ(second.lockPath(), first->lockPath()) << "runtime folder '" << runtime << "'";
        EXPECT_TRUE(second.claim()) << "runtime folder '" << runtime << "'";
    }
}

// Whatever stands at the lock path, two guards never both let their saver run.
struct PlantedCase {
    const char* name;
    // Puts the obstacle at the lock path. A failed ASSERT inside leaves only this function, not
    // the test that called it.
    void (*plant)(const std::string& path);
    bool refusesAlone; // the first saver does not start either: nothing tells it another runs
};

const PlantedCase kPlanted[] = {
    { "SymbolicLinkToAFile", [](const std::string& path) { ASSERT_EQ(symlink((path + ".target").c_str(), path.c_str()), 0); }, true },
    { "DanglingSymbolicLink", [](const std::string& path) { ASSERT_EQ(symlink("/nonexistent/lock", path.c_str()), 0); }, true },
    { "Directory", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }, true },
    { "Fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, true },
    // Root opens a file of mode 000 all the same, and then it is an ordinary lock.
    { "FileOfMode000",
        [](const std::string& path) {
            // Mode 0 does not affect the descriptor being created, only later opens, which then
            // fail for an ordinary user.
            const int file = open(path.c_str(), O_CREAT | O_WRONLY, 0);
            ASSERT_GE(file, 0);
            close(file);
        },
        geteuid() != 0 },
    // Only root can give a file away; elsewhere the case plants nothing and finds an ordinary lock.
    { "AnotherUsersFile",
        [](const std::string& path) {
            const int file = open(path.c_str(), O_CREAT | O_WRONLY, 0666);
            ASSERT_GE(file, 0);
            if (geteuid() == 0) {
                ASSERT_EQ(fchown(file, 65534, 65534), 0);
            }
            close(file);
        },
        geteuid() == 0 },
};

class WaylandInstanceGuardPlantedTest : public WaylandInstanceGuardTest, public ::testing::WithParamInterface<PlantedCase> { };

TEST_P(WaylandInstanceGuardPlantedTest, NeverTwoSavers)
{
    // Asks a passing guard for the path without claiming; nothing may exist there yet, or planting
    // a link, folder or fifo would fail.
    const std::string path = guard("wayland-1")->lockPath();
    {
        // The target is created in every case, though only one links to it, so that the size check
        // at the end always has a file to look at.
        const int target = open((path + ".target").c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(target, 0);
        close(target);
    }
    GetParam().plant(path);
    auto first = guard("wayland-1");
    auto second = guard("wayland-1");
    ::testing::internal::CaptureStderr();
    // The order matters: the first claim shows what the obstacle does alone, the second whether
    // the lock still keeps others out. With refusesAlone false the first gives false, so the
    // second has to give true.
    const bool firstFindsAnother = first->claim();
    const bool secondFindsAnother = second->claim();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(firstFindsAnother || secondFindsAnother) << "two savers would run";
    EXPECT_EQ(firstFindsAnother, GetParam().refusesAlone) << said;
    if (GetParam().refusesAlone) {
        EXPECT_NE(said.find("vantor1: not starting: "), std::string::npos) << said;
        EXPECT_NE(said.find(path), std::string::npos) << said;
    }
    struct stat target {};
    ASSERT_EQ(stat((path + ".target").c_str(), &target), 0);
    // An empty target shows that the guard did not write through the symbolic link.
    EXPECT_EQ(target.st_size, 0) << "the link's target was written";
}

INSTANTIATE_TEST_SUITE_P(Planted, WaylandInstanceGuardPlantedTest, ::testing::ValuesIn(kPlanted),
    [](const auto& test) { return std::string(test.param.name); });

TEST(WaylandInstanceGuardWithoutSocketFolder, RefusesInOneLine)
{
    // A bare display name with no runtime folder gives no place for a lock, so the path is empty
    // and claim() refuses; with a full socket path, an empty folder does no harm.
    WaylandInstanceGuard guard("", "wayland-1", kInstance, "vantor1");
    EXPECT_TRUE(guard.lockPath().empty());
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(guard.claim());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

} // namespace
