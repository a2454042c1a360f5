/*
 * Runs an X server as a child process and learns its display number through a pipe. The two start
 * functions only build an argument list; launch forks, execs and blocks until the server reports
 * its number or 15 seconds have passed. The resulting object owns the process id, and a move hands
 * it over and leaves -1 behind, so stop() signals and reaps a child for one owner.
 */
#include "tests/e2e/XvfbServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string_view>
#include <utility>

namespace ondessa::e2e {

namespace {

// Waits up to `timeout` for the child to end; true when it has been reaped.
bool reap(pid_t processId, std::chrono::milliseconds timeout)
{
    const auto giveUp = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const pid_t done = waitpid(processId, nullptr, WNOHANG);
        // ECHILD means there is no such child left to wait for, so it counts as ended.
        if (done == processId || (done < 0 && errno == ECHILD))
            return true;
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        usleep(5000);
    }
}

} // namespace

Result<XvfbServer> XvfbServer::start(const XvfbOptions& options)
{
    const std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x"
        + std::to_string(options.depth);
    // launch puts the descriptor number into index 2, so "-displayfd" and its empty slot must stay
    // at indexes 1 and 2.
    std::vector<std::string> arguments { "Xvfb", "-displayfd", "", "-screen", "0", screen, "-nolisten", "tcp", "-noreset" };
    // Screen 0 is already taken, so moreScreens[0] becomes "-screen 1".
    for (std::size_t index = 0; index < options.moreScreens.size(); ++index)
        arguments.insert(arguments.end(), { "-screen", std::to_string(index + 1), options.moreScreens[index] });
    arguments.insert(arguments.end(), options.extraArguments.begin(), options.extraArguments.end());
    return launch(std::move(arguments), "");
}

Result<XvfbServer> XvfbServer::startNested(const XephyrOptions& options)
{
    std::vector<std::string> arguments { "Xephyr", "-displayfd", "", "+xinerama", "-nolisten", "tcp", "-noreset" };
    for (const std::string& head : options.heads)
        arguments.insert(arguments.end(), { "-screen", head });
    arguments.insert(arguments.end(), options.extraArguments.begin(), options.extraArguments.end());
    return launch(std::move(arguments), options.hostDisplay);
}

Result<XvfbServer> XvfbServer::launch(std::vector<std::string> arguments, const std::string& hostDisplay)
{
    const std::string server = arguments.front();
    int channel[2];
    // Close-on-exec leaves the server only the duplicate made below, so its exit ends the pipe.
    if (pipe2(channel, O_CLOEXEC) != 0)
        return Error { "cannot create a pipe for " + server };
    // Prepared before the fork: after it only async-signal-safe calls.
    char descriptorText[12] = {}; // the descriptor the server writes its display number to, filled in by the child
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv[2] = descriptorText;
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (std::string_view(*entry).substr(0, 8) != "DISPLAY=")
            environment.emplace_back(*entry);
    if (!hostDisplay.empty())
        environment.push_back("DISPLAY=" + hostDisplay);
    // Pointers are taken once the list is complete, since growing the vector could move the
    // strings.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return Error { "cannot fork to start Xvfb" };
    }
    if (child == 0) {
        // The signal follows the death of the thread that forked, so that thread must outlive the
        // server. A parent that died before this call sends nothing, which the getppid check
        // catches.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        // The write end must survive exec: Xvfb writes its display number there.
        const int writeEnd = dup(channel[1]);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        // The duplicate takes the lowest free descriptor, which the parent cannot know: write
        // its digits by hand rather than with anything that allocates.
        char digits[12] = {};
        int length = 0;
        // Digits come out lowest first and are reversed below: 12 gives "21", then "12". The
        // length test makes 0 yield one digit.
        for (int value = writeEnd; value > 0 || length == 0; value /= 10)
            digits[length++] = char('0' + value % 10);
        for (int i = 0; i < length; ++i)
            descriptorText[i] = digits[length - 1 - i];
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // While the parent held a write end, read would never report the end of a server that failed
    // to start.
    close(channel[1]);

    std::string number;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // The number may arrive in pieces, and only the newline shows it is complete. The deadline
    // covers all reads together.
    while (number.empty() || number.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
        pollfd descriptor { channel[0], POLLIN, 0 };
        if (left.count() <= 0 || poll(&descriptor, 1, int(left.count())) <= 0)
            break;
        char buffer[16];
        const ssize_t got = read(channel[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, std::size_t(got));
    }
    close(channel[0]);
    if (number.empty() || number.back() != '\n') {
        kill(child, SIGKILL);
        reap(child, std::chrono::seconds(2));
        return Error { server + " did not start (is it installed?)" };
    }
    number.pop_back();
    return XvfbServer(child, ":" + number);
}

XvfbServer::XvfbServer(pid_t processId, std::string displayName)
    : m_processId(processId)
    , m_displayName(std::move(displayName))
{
}

XvfbServer::XvfbServer(XvfbServer&& other) noexcept
    : m_processId(std::exchange(other.m_processId, -1))
    , m_displayName(std::move(other.m_displayName))
{
}

XvfbServer& XvfbServer::operator=(XvfbServer&& other) noexcept
{
    // Without this test a self-move would stop the server it should keep.
    if (this != &other) {
        stop();
        m_processId = std::exchange(other.m_processId, -1);
        m_displayName = std::move(other.m_displayName);
    }
    return *this;
}

XvfbServer::~XvfbServer()
{
    stop();
}

void XvfbServer::stop()
{
    // kill treats 0 and -1 as whole groups of processes, so an empty object must not reach it.
    if (m_processId <= 0)
        return;
    kill(m_processId, SIGTERM);
    if (!reap(m_processId, std::chrono::seconds(3))) {
        kill(m_processId, SIGKILL);
        reap(m_processId, std::chrono::seconds(3));
    }
    // Makes a later call, such as the destructor's, do nothing.
    m_processId = -1;
}

} // namespace ondessa::e2e
