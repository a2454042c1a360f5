#pragma once
// The program under test as a child process on a given display. The child gets DISPLAY set and
// XAUTHORITY unset, dies with us (parent-death signal), and is killed and reaped when this
// object goes away, so a failed check never leaves a saver holding the grabs.

#include "platform/core/Result.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ondessa::e2e {

struct ProgramAccount {
    uid_t userId = 0;
    gid_t groupId = 0;
};

struct ProgramLaunch {
    std::string executable;
    std::vector<std::string> arguments;
    std::string displayName; // the child's DISPLAY; empty: DISPLAY unset
    std::string errorPath; // where its stderr goes; empty keeps ours
    std::vector<std::string> environment; // NAME=value entries that add to or replace ours
    std::vector<std::string> unset; // names of variables the child does not get
    std::string outputPath; // where its stdout goes; empty keeps ours
    bool closeErrorOutput = false; // starts it with stderr closed, as `2>&-` does
    // Runs it as this account (a test process running as root); nothing keeps ours.
    std::optional<ProgramAccount> account;
    // Makes it the leader of a process group of its own, which `kill` ends whole: a server
    // whose helpers must go with it.
    bool ownProcessGroup = false;
};

class ProgramProcess {
public:
    using Clock = std::chrono::steady_clock;

    static Result<ProgramProcess> start(const ProgramLaunch& launch);

    ProgramProcess(ProgramProcess&& other) noexcept;
    ProgramProcess& operator=(ProgramProcess&&) = delete;
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;
    ~ProgramProcess();

    pid_t processId() const { return m_processId; }
    // Taken just before the fork.
    Clock::time_point startedAt() const { return m_startedAt; }
    // The exit status (128 + signal when a signal ended it), or nothing while it still runs
    // after `timeout`.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    bool running();
    // SIGKILL (to its whole process group, when it leads one) and reap.
    void kill();

private:
    ProgramProcess(pid_t processId, Clock::time_point startedAt, bool ownProcessGroup);

    pid_t m_processId = -1;
    bool m_ownProcessGroup = false;
    Clock::time_point m_startedAt;
    std::optional<int> m_status;
};

// The full path of `name` on our PATH (empty when it is not there), for ProgramLaunch::executable.
std::string findOnPath(const std::string& name);

// Asks `condition` every 10 ms until it holds (true) or `timeout` has passed (false).
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

} // namespace ondessa::e2e
