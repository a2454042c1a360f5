/*
 * Starts a child program with a prepared environment, redirected output and an optional account,
 * then tracks it until it is reaped. start() builds the argument and environment arrays, opens the
 * files, forks, and gives the parent an object that owns the process id. Reaping happens in
 * waitForExit(), which keeps the result in m_status; running(), kill() and the destructor go
 * through it, so later calls get the stored status instead of waiting again. Two free helpers poll
 * a condition and search PATH.
 */
#include "tests/e2e/program/ProgramProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace ondessa::e2e {

namespace {

// Folds a wait status into one number as a shell does: exit code 3 gives 3, death by SIGKILL (9)
// gives 137.
int statusOf(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return 255;
}

} // namespace

Result<ProgramProcess> ProgramProcess::start(const ProgramLaunch& launch)
{
    if (access(launch.executable.c_str(), X_OK) != 0)
        return Error { "cannot run '" + launch.executable + "'" };
    // Everything the child needs is prepared before the fork: after it only async-signal-safe calls.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(launch.executable.c_str()));
    for (const std::string& argument : launch.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> given = launch.environment;
    if (!launch.displayName.empty())
        given.push_back("DISPLAY=" + launch.displayName);
    // These names are removed from the inherited variables only. Entries in `given` are appended
    // afterwards regardless, which is how the DISPLAY built from displayName survives.
    std::vector<std::string> dropped = launch.unset;
    dropped.push_back("XAUTHORITY");
    dropped.push_back("DISPLAY");
    const auto replaced = [&](std::string_view entry) {
        if (std::any_of(dropped.begin(), dropped.end(), [&](const std::string& name) {
                return entry.starts_with(name) && entry.size() > name.size() && entry[name.size()] == '=';
            }))
            return true;
        // The comparison includes the '=', so a given "PATH=/x" replaces our "PATH=/bin" but
        // leaves "PATHS=1" alone.
        return std::any_of(given.begin(), given.end(), [&](const std::string& mine) {
            const std::size_t equals = mine.find('=');
            return equals != std::string::npos && entry.substr(0, equals + 1) == std::string_view(mine).substr(0, equals + 1);
        });
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (!replaced(*entry))
            environment.emplace_back(*entry);
    environment.insert(environment.end(), given.begin(), given.end());
    std::vector<char*> envp;
    // The pointers refer into the strings of `environment`, which must not be changed from here
    // until execve has used them.
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int errorFile = -1;
    if (!launch.errorPath.empty()) {
        // Close-on-exec removes this descriptor from the started program; the copy that dup2 makes
        // does not inherit the flag and stays open.
        errorFile = open(launch.errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (errorFile < 0)
            return Error { "cannot create '" + launch.errorPath + "'" };
    }
    int outputFile = -1;
    if (!launch.outputPath.empty()) {
        outputFile = open(launch.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (outputFile < 0) {
            if (errorFile >= 0)
                close(errorFile);
            return Error { "cannot create '" + launch.outputPath + "'" };
        }
    }
    const auto closeFiles = [&] {
        if (errorFile >= 0)
            close(errorFile);
        if (outputFile >= 0)
            close(outputFile);
    };

    const pid_t parent = getpid();
    const Clock::time_point startedAt = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        closeFiles();
        return Error { "cannot fork" };
    }
    if (child == 0) {
        if (launch.ownProcessGroup)
            setpgid(0, 0);
        // Groups go first, because after setuid to an ordinary user the process may no longer
        // change them.
        if (launch.account) {
            const gid_t group = launch.account->groupId;
            if (setgroups(1, &group) != 0 || setgid(group) != 0 || setuid(launch.account->userId) != 0)
                _exit(126);
        }
        // After the change of user, which clears the parent-death signal.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, its death signal would never come; a
        // changed parent id reveals that.
        if (getppid() != parent)
            _exit(127);
        if (errorFile >= 0)
            dup2(errorFile, STDERR_FILENO);
        if (outputFile >= 0)
            dup2(outputFile, STDOUT_FILENO);
        // Comes after the dup2 calls, so closing wins when errorPath is set as well.
        if (launch.closeErrorOutput)
            close(STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails. start() has still succeeded in the parent, which sees
        // the failure as exit status 127; _exit avoids flushing stdio buffers copied from the
        // parent.
        _exit(127);
    }
    closeFiles();
    if (launch.ownProcessGroup)
        setpgid(child, child); // as the child does: whichever runs first, kill() finds the group
    return ProgramProcess(child, startedAt, launch.ownProcessGroup);
}

ProgramProcess::ProgramProcess(pid_t processId, Clock::time_point startedAt, bool ownProcessGroup)
    : m_processId(processId)
    , m_ownProcessGroup(ownProcessGroup)
    , m_startedAt(startedAt)
{
}

// The source is left with process id -1, so its destructor neither signals nor waits for the child
// now owned here.
ProgramProcess::ProgramProcess(ProgramProcess&& other) noexcept
    : m_processId(std::exchange(other.m_processId, -1))
    , m_ownProcessGroup(other.m_ownProcessGroup)
    , m_startedAt(other.m_startedAt)
    , m_status(other.m_status)
{
}

ProgramProcess::~ProgramProcess()
{
    kill();
}

std::optional<int> ProgramProcess::waitForExit(std::chrono::milliseconds timeout)
{
    if (m_status || m_processId <= 0)
        return m_status;
    const Clock::time_point giveUp = Clock::now() + timeout;
    for (;;) {
        int waitStatus = 0;
        const pid_t done = waitpid(m_processId, &waitStatus, WNOHANG);
        if (done == m_processId) {
            m_status = statusOf(waitStatus);
            return m_status;
        }
        if (done < 0 && errno != EINTR) {
            m_status = 255; // not ours to reap any more; should not happen
            return m_status;
        }
        // Checked after waitpid, so a zero timeout still polls once, which running() relies on.
        if (Clock::now() >= giveUp)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool ProgramProcess::running()
{
    return m_processId > 0 && !waitForExit(std::chrono::milliseconds(0));
}

void ProgramProcess::kill()
{
    // The group may outlive its leader.
    if (m_ownProcessGroup && m_processId > 0)
        ::kill(-m_processId, SIGKILL);
    // This check also reaps a child that has already ended, so the single-process signal below is
    // sent only while the id still belongs to our child.
    if (!running())
        return;
    ::kill(m_processId, SIGKILL);
    waitForExit(std::chrono::seconds(5));
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto giveUp = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string findOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    const std::string directories = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= directories.size()) {
        // Without a further colon, find gives npos and min clips it to the length. For "/a:/b" the
        // entries span 0 to 2 and 3 to 5, then start becomes 6 and the loop ends.
        const std::size_t end = std::min(directories.find(':', start), directories.size());
        const std::string directory = directories.substr(start, end - start);
        const std::string candidate = directory + "/" + name;
        if (!directory.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

} // namespace ondessa::e2e
