#include "platform/backends/wayland/WaylandInstanceGuard.h"
#include "tests/linux/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using ondessa::platform::wayland::WaylandInstanceGuard;
using ondessa::tests::TemporaryDirectory;

constexpr const char* kInstance = "Ondessa.vantor1.Instance";

class WaylandInstanceGuardTest : public ::testing::Test {
protected:
    std::unique_ptr<WaylandInstanceGuard> guard(const std::string& display)
    {
        return std::make_unique<WaylandInstanceGuard>(m_directory.path().string(), display, kInstance);
    }

    TemporaryDirectory m_directory;
};

TEST_F(WaylandInstanceGuardTest, SecondOnTheSameDisplayFindsTheFirstUntilItGoes)
{
    auto first = guard("wayland-1");
    ASSERT_FALSE(first->claim());
    EXPECT_FALSE(first->claim()) << "a later claim answers as the first did";
    auto second = guard("wayland-1");
    EXPECT_TRUE(second->claim());
    EXPECT_TRUE(second->claim());
    first.reset();
    EXPECT_FALSE(guard("wayland-1")->claim());
}

TEST_F(WaylandInstanceGuardTest, DisplayNamedByPathOrByNameIsOneDisplay)
{
    auto byName = guard("wayland-1");
    ASSERT_FALSE(byName->claim());
    EXPECT_TRUE(guard((m_directory.path() / "wayland-1").string())->claim());
    EXPECT_FALSE(guard("wayland-2")->claim()) << "another compositor's session is not ours";
}

TEST_F(WaylandInstanceGuardTest, LockGoesWithAProcessKilledWhileHoldingIt)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WaylandInstanceGuard held(m_directory.path().string(), "wayland-1", kInstance);
        const char answer = held.claim() ? 'r' : 'c';
        (void)!write(ready[1], &answer, 1);
        pause();
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'c');
    EXPECT_TRUE(guard("wayland-1")->claim());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(guard("wayland-1")->claim());
    close(ready[0]);
    close(ready[1]);
}

TEST(WaylandInstanceGuardWithoutRuntimeFolder, RunsWithoutAGuard)
{
    WaylandInstanceGuard guard("", "wayland-1", kInstance);
    EXPECT_TRUE(guard.lockPath().empty());
    EXPECT_FALSE(guard.claim());
    WaylandInstanceGuard relative("relative/folder", "wayland-1", kInstance);
    EXPECT_FALSE(relative.claim());
}

} // namespace
