/*
 * Picks the uid and gid under which the Wayland tests run their child processes, and tells whether
 * that account can reach a path. An ordinary user keeps the ids it has; root looks the account up,
 * creates it if absent and looks again. The outcome decides how the access check works later:
 * directly, or in a forked child that takes on the account's ids.
 */
#include "tests/e2e/wayland/TestAccount.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ondessa::e2e {

namespace {

std::optional<passwd> accountNamed(const char* name)
{
    passwd entry {};
    passwd* found = nullptr;
    char buffer[4096];
    // A name that does not exist gives a return of 0 with `found` null, so both are checked; a
    // failed lookup counts as no account too.
    if (getpwnam_r(name, &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return std::nullopt;
    return entry; // only the ids are read, not the strings in `buffer`
}

} // namespace

Result<TestAccount> TestAccount::prepare()
{
    if (geteuid() != 0)
        return TestAccount(geteuid(), getegid(), false);
    if (!accountNamed(kName)) {
        std::string useradd = findOnPath("useradd");
        if (useradd.empty())
            useradd = "/usr/sbin/useradd";
        auto started = ProgramProcess::start({ useradd,
            { "--system", "--user-group", "--no-create-home", "--shell", "/usr/sbin/nologin", kName } });
        if (!started)
            return started.error();
        // A test process started beside this one may have created it first; only the outcome counts.
        started.value().waitForExit(std::chrono::seconds(30));
    }
    const std::optional<passwd> account = accountNamed(kName);
    if (!account)
        return Error { std::string("cannot create the test account '") + kName + "' (useradd)" };
    return TestAccount(account->pw_uid, account->pw_gid, true);
}

bool TestAccount::may(const std::string& path, int mode) const
{
    if (!m_switchTo)
        return access(path.c_str(), mode) == 0;
    // Root cannot get its ids back after setuid, so a child gives them up and this process stays
    // root.
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const gid_t group = m_groupId;
        // The groups go first: after setuid the process may no longer change them. Without
        // setgroups, root's supplementary groups would remain and could grant more than the
        // account has.
        if (setgroups(1, &group) != 0 || setgid(group) != 0 || setuid(m_userId) != 0)
            _exit(2);
        _exit(access(path.c_str(), mode) == 0 ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    // Only exit status 0 means yes; a refusal (1), a failed switch (2) and death by a signal all
    // read as no.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TestAccount::TestAccount(uid_t userId, gid_t groupId, bool switchNeeded)
    : m_userId(userId)
    , m_groupId(groupId)
{
    if (switchNeeded)
        m_switchTo = ProgramAccount { userId, groupId };
}

} // namespace ondessa::e2e
