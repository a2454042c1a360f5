#pragma once
// The normal account that runs the compositor and the program in the Wayland tests: sway
// refuses to run as root. Run as root, the tests create it once (useradd; a second test run, or
// a second test process racing this one, finds it there); run as anyone else, they use their own.

#include "platform/core/Result.h"
#include "tests/e2e/program/ProgramProcess.h"

#include <optional>
#include <string>
#include <sys/types.h>

namespace ondessa::e2e {

class TestAccount {
public:
    static constexpr const char* kName = "ondessa-wayland-test";

    static Result<TestAccount> prepare();

    uid_t userId() const { return m_userId; }
    gid_t groupId() const { return m_groupId; }
    // What a child process switches to; nothing when the account is ours already.
    const std::optional<ProgramAccount>& switchTo() const { return m_switchTo; }
    // Whether the account may reach `path` for `mode` (access(2)'s R_OK, X_OK): a tree under
    // a private home folder hides it.
    bool may(const std::string& path, int mode) const;

private:
    TestAccount(uid_t userId, gid_t groupId, bool switchNeeded);

    uid_t m_userId;
    gid_t m_groupId;
    std::optional<ProgramAccount> m_switchTo;
};

} // namespace ondessa::e2e
