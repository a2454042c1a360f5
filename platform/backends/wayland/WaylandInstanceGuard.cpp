/*
 * Derives a lock file's path from the display's socket, then takes an exclusive lock on that file
 * at the first claim. claim returns true when the program must not start, either because the lock
 * is held elsewhere or because the file cannot be used. On success the descriptor stays open for
 * the guard's whole life, since closing it would release the lock.
 */
#include "platform/backends/wayland/WaylandInstanceGuard.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ondessa::platform::wayland {

namespace {

// Turns a path into a single file name: "/run/user/1000/wayland-1" becomes
// "_run_user_1000_wayland-1". The cast matters because isalnum is undefined for negative char
// values.
std::string fileNamePart(const std::string& text)
{
    std::string part;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        part += (std::isalnum(byte) || c == '.' || c == '-') ? c : '_';
    }
    return part;
}

std::string withoutTrailingSlashes(std::string path)
{
    // Stops at one character, so "/" itself survives.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

WaylandInstanceGuard::WaylandInstanceGuard(const std::string& runtimeDirectory, const std::string& displayName,
    const std::string& instanceName, std::string programName)
    : m_programName(std::move(programName))
{
    const std::string name = displayName.empty() ? "wayland-0" : displayName;
    std::string socket;
    // A relative name without an absolute runtime folder leaves m_path empty, which openLockFile
    // reports as a problem and claim answers with a refusal.
    if (name.front() == '/')
        socket = name;
    else if (!runtimeDirectory.empty() && runtimeDirectory.front() == '/')
        socket = withoutTrailingSlashes(runtimeDirectory) + "/" + name;
    else
        return;
    // One socket however its path is written ("//", "..", a linked folder), where it exists.
    if (char* resolved = realpath(socket.c_str(), nullptr)) {
        // realpath allocates its result, so it is freed here. If it fails, the path stays as
        // written.
        socket = resolved;
        std::free(resolved);
    }
    // The socket path starts with a slash, so rfind finds one. Instance "saver" on
    // "/run/user/1000/wayland-1" gives "/run/user/1000/saver_run_user_1000_wayland-1.lock".
    const std::string folder = socket.substr(0, socket.rfind('/'));
    m_path = folder + "/" + fileNamePart(instanceName) + fileNamePart(socket) + ".lock";
}

WaylandInstanceGuard::~WaylandInstanceGuard()
{
    if (m_descriptor >= 0)
        close(m_descriptor); // the lock goes with it; the file stays for the next instance
}

std::string WaylandInstanceGuard::openLockFile()
{
    if (m_path.empty())
        return "the Wayland socket's folder is unknown (XDG_RUNTIME_DIR is not set)";
    // No link is followed and nothing but a regular file is opened (a fifo would block).
    m_descriptor = open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (m_descriptor < 0) {
        // Saved first, because building the strings could change errno.
        const int error = errno;
        return m_path + (error == ELOOP ? std::string(" is a symbolic link") : ": " + std::string(std::strerror(error)));
    }
    // Checked through the open descriptor, not the path, so the file examined is the very one that
    // gets locked.
    struct stat status {};
    std::string problem;
    if (fstat(m_descriptor, &status) != 0)
        problem = m_path + ": " + std::strerror(errno);
    else if (!S_ISREG(status.st_mode))
        problem = m_path + " is not a regular file";
    else if (status.st_uid != geteuid())
        problem = m_path + " belongs to another user";
    if (!problem.empty()) {
        close(m_descriptor);
        m_descriptor = -1;
    }
    return problem;
}

bool WaylandInstanceGuard::claim()
{
    // A repeated call must not open the file again: flock belongs to the open file, so a second
    // descriptor would collide with our own lock and report another saver.
    if (m_claimed)
        return m_anotherInstanceRunning;
    m_claimed = true;
    if (const std::string problem = openLockFile(); !problem.empty()) {
        // Running anyway could make two savers where another one found the file usable.
        std::fprintf(stderr, "%s: not starting: cannot tell whether another saver runs: %s\n", m_programName.c_str(),
            problem.c_str());
        m_anotherInstanceRunning = true;
        return true;
    }
    if (flock(m_descriptor, LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK is the plain case of another holder and stays silent; other errors are
        // printed. Both refuse.
        if (errno != EWOULDBLOCK)
            std::fprintf(stderr, "%s: not starting: cannot lock %s: %s\n", m_programName.c_str(), m_path.c_str(),
                std::strerror(errno));
        m_anotherInstanceRunning = true;
        close(m_descriptor);
        m_descriptor = -1;
    }
    return m_anotherInstanceRunning;
}

} // namespace ondessa::platform::wayland
