#include "platform/linux/InstanceLock.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ondessa::platform::linuxos {

namespace {


// How long a shared lock is retried: another instance holds the exclusive lock only for the
// moment between its own exclusive attempt and its downgrade.
constexpr int kSharedLockAttempts = 50;
constexpr auto kSharedLockRetryDelay = std::chrono::milliseconds(10);

// A scope becomes part of a file name: anything but letters, digits, '.', '-' and '_' turns
// into '_', so a display name such as "host:0.0" cannot reach another directory.
std::string fileNamePart(std::string_view scope)
{
    std::string part;
    for (char c : scope)
        part += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') ? c : '_';
    return part.empty() ? part : "-" + part;
}

std::vector<std::string> defaultLockPaths(std::string_view scope)
{
    const std::string suffix = fileNamePart(scope) + ".lock";
    std::vector<std::string> paths;
    const char* runtimeDirectory = std::getenv("XDG_RUNTIME_DIR");
    if (runtimeDirectory && runtimeDirectory[0] == '/')
        paths.push_back(std::string(runtimeDirectory) + "/vantor1" + suffix);
    paths.push_back("/tmp/vantor1-" + std::to_string(geteuid()) + suffix);
    return paths;
}

int lockRetryingInterrupts(int descriptor, int operation)
{
    int result = 0;
    do {
        result = flock(descriptor, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

bool takeSharedLock(int descriptor)
{
    for (int attempt = 0; attempt < kSharedLockAttempts; ++attempt) {
        if (lockRetryingInterrupts(descriptor, LOCK_SH | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK)
            return false;
        std::this_thread::sleep_for(kSharedLockRetryDelay);
    }
    return false;
}

} // namespace

InstanceLock::InstanceLock() = default;

InstanceLock::InstanceLock(Scope scope) : m_scope(std::move(scope.name)) { }

InstanceLock::InstanceLock(std::string lockPath) : m_explicitPath(std::move(lockPath)) { }

InstanceLock::~InstanceLock()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

int InstanceLock::openLockFile(const std::string& path) const
{
    // No symlinks followed, so a planted link cannot make us create or lock another file.
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return -1;
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
        close(descriptor); // someone else's file in a shared directory: not ours to trust
        return -1;
    }
    return descriptor;
}

bool InstanceLock::claim()
{
    if (m_claimed)
        return m_anotherWasRunning;
    m_claimed = true;

    const std::vector<std::string> paths = m_explicitPath.empty() ? defaultLockPaths(m_scope) : std::vector { m_explicitPath };
    for (const std::string& path : paths) {
        m_descriptor = openLockFile(path);
        if (m_descriptor >= 0)
            break;
    }
    if (m_descriptor < 0)
        return false;

    if (lockRetryingInterrupts(m_descriptor, LOCK_EX | LOCK_NB) == 0) {
        // First instance. Hold the lock shared from now on, like every instance, so that the
        // next newcomer's exclusive attempt fails whoever of us is still running. The
        // conversion is not atomic, hence the short retry.
        takeSharedLock(m_descriptor);
        return false;
    }
    if (errno != EWOULDBLOCK)
        return false;
    m_anotherWasRunning = true;
    takeSharedLock(m_descriptor);
    return true;
}

} // namespace ondessa::platform::linuxos
