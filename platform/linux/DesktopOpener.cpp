#include "platform/linux/DesktopOpener.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ondessa::platform::linuxos {

namespace {

bool isOpenVerb(std::string_view verb)
{
    constexpr std::string_view open = "open";
    return verb.empty()
        || std::equal(verb.begin(), verb.end(), open.begin(), open.end(),
            [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

void reap(pid_t child)
{
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) { }
}

// Owns the spawn attribute objects for the length of one spawn.
class SpawnSetup {
public:
    SpawnSetup()
    {
        m_actionsReady = posix_spawn_file_actions_init(&m_actions) == 0;
        m_attributesReady = posix_spawnattr_init(&m_attributes) == 0;
    }
    ~SpawnSetup()
    {
        if (m_actionsReady)
            posix_spawn_file_actions_destroy(&m_actions);
        if (m_attributesReady)
            posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool prepare(const std::string& directory)
    {
        if (!m_actionsReady || !m_attributesReady)
            return false;
        if (posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0)
            return false;
        if (!directory.empty() && posix_spawn_file_actions_addchdir_np(&m_actions, directory.c_str()) != 0)
            return false;
        // The opener starts clean of our signal mask and handlers, in its own session so that
        // ending the saver from a terminal does not take the browser with it.
        sigset_t noSignals;
        sigemptyset(&noSignals);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        sigaddset(&defaults, SIGHUP);
        sigaddset(&defaults, SIGCHLD);
        const short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID;
        return posix_spawnattr_setsigmask(&m_attributes, &noSignals) == 0
            && posix_spawnattr_setsigdefault(&m_attributes, &defaults) == 0
            && posix_spawnattr_setflags(&m_attributes, flags) == 0;
    }

    const posix_spawn_file_actions_t* actions() const { return &m_actions; }
    const posix_spawnattr_t* attributes() const { return &m_attributes; }

private:
    posix_spawn_file_actions_t m_actions {};
    posix_spawnattr_t m_attributes {};
    bool m_actionsReady = false;
    bool m_attributesReady = false;
};

} // namespace

int DesktopOpener::open(std::string_view verb, std::string_view file, std::string_view /*parameters*/,
    std::string_view directory, int /*showCommand*/)
{
    if (!isOpenVerb(verb))
        return kNoAssociation;
    // A leading '-' would read as an option to xdg-open; a NUL cannot travel in an argument.
    if (file.empty() || file.front() == '-' || file.find('\0') != std::string_view::npos)
        return kFileNotFound;
    if (directory.find('\0') != std::string_view::npos)
        return kPathNotFound;
    const std::string workingDirectory(directory);
    if (!workingDirectory.empty()) {
        struct stat status {};
        if (stat(workingDirectory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            return kPathNotFound;
    }

    SpawnSetup setup;
    if (!setup.prepare(workingDirectory))
        return kOutOfMemory;

    std::string program = "xdg-open";
    std::string argument(file);
    char* arguments[] = { program.data(), argument.data(), nullptr };
    pid_t child = 0;
    const int failure = posix_spawnp(&child, program.c_str(), setup.actions(), setup.attributes(), arguments, environ);
    if (failure == ENOENT) {
        // The caller ignores the result, as the shell's callers do; the user still learns why
        // nothing opened.
        std::fprintf(stderr, "%s: cannot open %s: %s is not installed\n", m_programName.c_str(), argument.c_str(),
            program.c_str());
        return kFileNotFound;
    }
    if (failure != 0)
        return kOutOfMemory;

    try {
        std::thread(reap, child).detach();
    } catch (const std::system_error&) {
        // No thread to spare: wait here instead. xdg-open hands the document on and returns
        // quickly, and waiting is better than leaving a zombie.
        reap(child);
    }
    return kStarted;
}

} // namespace ondessa::platform::linuxos
