#include "platform/backends/wayland/WaylandInstanceGuard.h"

#include <cctype>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ondessa::platform::wayland {

namespace {

std::string fileNamePart(const std::string& text)
{
    std::string part;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        part += (std::isalnum(byte) || c == '.' || c == '-') ? c : '_';
    }
    return part;
}

} // namespace

WaylandInstanceGuard::WaylandInstanceGuard(std::string runtimeDirectory, const std::string& displayName, const std::string& instanceName)
{
    if (runtimeDirectory.empty() || runtimeDirectory.front() != '/')
        return;
    while (runtimeDirectory.size() > 1 && runtimeDirectory.back() == '/')
        runtimeDirectory.pop_back();
    const std::string name = displayName.empty() ? "wayland-0" : displayName;
    const std::string socket = name.front() == '/' ? name : runtimeDirectory + "/" + name;
    m_path = runtimeDirectory + "/" + fileNamePart(instanceName) + fileNamePart(socket) + ".lock";
}

WaylandInstanceGuard::~WaylandInstanceGuard()
{
    if (m_descriptor >= 0)
        close(m_descriptor); // the lock goes with it; the file stays for the next instance
}

bool WaylandInstanceGuard::claim()
{
    if (m_claimed)
        return m_anotherInstanceRunning;
    m_claimed = true;
    if (m_path.empty())
        return false;
    m_descriptor = open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_descriptor < 0)
        return false; // nowhere to record it: run, as where the session has no runtime folder
    if (flock(m_descriptor, LOCK_EX | LOCK_NB) != 0) {
        m_anotherInstanceRunning = errno == EWOULDBLOCK;
        close(m_descriptor);
        m_descriptor = -1;
    }
    return m_anotherInstanceRunning;
}

} // namespace ondessa::platform::wayland
