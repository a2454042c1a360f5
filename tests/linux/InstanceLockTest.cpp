#include "platform/linux/InstanceLock.h"
#include "tests/linux/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using ondessa::platform::linuxos::InstanceLock;
using ondessa::tests::TemporaryDirectory;

namespace {

// A forked process that claims the lock, reports the answer, and keeps running (holding its
// lock) until ended: by SIGUSR1 it leaves normally, by any other signal it dies on the spot.
class Instance {
public:
    // With no path, the child uses the default location under `runtimeDirectory`.
    explicit Instance(const std::string& lockPath, const std::string& runtimeDirectory = {})
    {
        int answer[2];
        if (pipe(answer) != 0)
            std::abort();
        m_pid = fork();
        if (m_pid == 0) {
            close(answer[0]);
            sigset_t leave;
            sigemptyset(&leave);
            sigaddset(&leave, SIGUSR1);
            sigprocmask(SIG_BLOCK, &leave, nullptr); // before answering, so the parent cannot race it
            if (!runtimeDirectory.empty())
                setenv("XDG_RUNTIME_DIR", runtimeDirectory.c_str(), 1);
            {
                InstanceLock lock = lockPath.empty() ? InstanceLock() : InstanceLock(lockPath);
                const char reply = lock.claim() ? '1' : '0';
                if (write(answer[1], &reply, 1) != 1)
                    _exit(3);
                int received = 0;
                sigwait(&leave, &received);
            }
            _exit(0);
        }
        close(answer[1]);
        char reply = 0;
        if (read(answer[0], &reply, 1) == 1)
            m_sawAnother = reply == '1';
        close(answer[0]);
    }
    ~Instance() { end(); }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Whether this instance saw another one running; empty if it never answered.
    std::optional<bool> sawAnother() const { return m_sawAnother; }

    void end(int signal = SIGUSR1)
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, signal);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    std::optional<bool> m_sawAnother;
};

class InstanceLockTest : public testing::Test {
protected:
    std::string lockPath() const { return (m_directory.path() / "vantor1.lock").string(); }
    TemporaryDirectory m_directory;
};

TEST_F(InstanceLockTest, SecondInstanceSeesTheFirstAndALaterOneSeesNone)
{
    Instance first(lockPath());
    EXPECT_EQ(first.sawAnother(), false);
    Instance second(lockPath());
    EXPECT_EQ(second.sawAnother(), true);
    second.end();
    first.end();
    Instance third(lockPath());
    EXPECT_EQ(third.sawAnother(), false);
}

TEST_F(InstanceLockTest, AnInstanceThatFoundAnotherStillCountsAfterItLeaves)
{
    Instance first(lockPath());
    Instance configuring(lockPath()); // started while the first ran, as a settings dialog is
    EXPECT_EQ(configuring.sawAnother(), true);
    first.end();
    Instance next(lockPath());
    EXPECT_EQ(next.sawAnother(), true);
}

TEST_F(InstanceLockTest, ACrashedInstanceLeavesNoStaleLock)
{
    Instance crashed(lockPath());
    EXPECT_EQ(crashed.sawAnother(), false);
    crashed.end(SIGKILL);
    Instance next(lockPath());
    EXPECT_EQ(next.sawAnother(), false);
    EXPECT_TRUE(std::filesystem::exists(lockPath())); // the file stays; only the lock went
}

TEST_F(InstanceLockTest, DefaultLockFileLivesInTheRuntimeDirectoryPrivately)
{
    Instance first({}, m_directory.path().string());
    EXPECT_EQ(first.sawAnother(), false);
    Instance second({}, m_directory.path().string());
    EXPECT_EQ(second.sawAnother(), true);
    struct stat status {};
    ASSERT_EQ(stat(lockPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(InstanceLockTest, ASymlinkInPlaceOfTheLockFileIsNotFollowed)
{
    const std::filesystem::path target = m_directory.path() / "elsewhere";
    std::filesystem::create_symlink(target, lockPath());
    Instance first(lockPath());
    EXPECT_EQ(first.sawAnother(), false);
    Instance second(lockPath());
    EXPECT_EQ(second.sawAnother(), false); // refused, so no answer but "none"
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(InstanceLockTest, ALockFileOwnedBySomeoneElseIsRefused)
{
    // A running instance's lock on a file that then turns out to be another user's.
    const int held = open(lockPath().c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_SH), 0);
    if (fchown(held, 65534, 65534) != 0) {
        close(held);
        GTEST_SKIP() << "changing a file's owner needs privileges";
    }
    Instance newcomer(lockPath());
    EXPECT_EQ(newcomer.sawAnother(), false);
    close(held);
}

TEST_F(InstanceLockTest, NoWritablePlaceMeansNoOtherInstance)
{
    InstanceLock lock((m_directory.path() / "missing" / "vantor1.lock").string());
    EXPECT_FALSE(lock.claim());
    EXPECT_FALSE(lock.claim());
}

} // namespace
