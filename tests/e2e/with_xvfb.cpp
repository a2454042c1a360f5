// with_xvfb: runs a command against a private Xvfb and removes the server afterwards, however
// the command ends. DISPLAY is set for the command (and any previous XAUTHORITY dropped); the
// exit status is the command's (128 + signal when it was killed), or 125 when Xvfb would not start.
//
//   with_xvfb [--size WIDTHxHEIGHT] [--depth 24] -- COMMAND [ARGUMENTS...]

#include "tests/e2e/XvfbServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

volatile sig_atomic_t g_stopSignal = 0;

void rememberSignal(int signal)
{
    g_stopSignal = signal;
}

int usage()
{
    std::fputs("usage: with_xvfb [--size WIDTHxHEIGHT] [--depth DEPTH] -- COMMAND [ARGUMENTS...]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    ondessa::e2e::XvfbOptions options;
    int at = 1;
    for (; at < argc; ++at) {
        if (std::strcmp(argv[at], "--") == 0) {
            ++at;
            break;
        }
        if (std::strcmp(argv[at], "--size") == 0 && at + 1 < argc) {
            if (std::sscanf(argv[++at], "%dx%d", &options.width, &options.height) != 2 || options.width <= 0
                || options.height <= 0)
                return usage();
        } else if (std::strcmp(argv[at], "--depth") == 0 && at + 1 < argc) {
            options.depth = std::atoi(argv[++at]);
        } else {
            return usage();
        }
    }
    if (at >= argc)
        return usage();

    auto server = ondessa::e2e::XvfbServer::start(options);
    if (!server) {
        std::fprintf(stderr, "with_xvfb: %s\n", server.error().message.c_str());
        return 125;
    }

    // A test runner's timeout ends us with SIGTERM: pass it on and still clean up.
    struct sigaction action {};
    action.sa_handler = rememberSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);

    const pid_t child = fork();
    if (child < 0) {
        std::perror("with_xvfb: fork");
        return 125;
    }
    if (child == 0) {
        setenv("DISPLAY", server.value().displayName().c_str(), 1);
        unsetenv("XAUTHORITY");
        execvp(argv[at], argv + at);
        std::fprintf(stderr, "with_xvfb: cannot run '%s'\n", argv[at]);
        _exit(127);
    }

    int status = 0;
    bool forwarded = false;
    while (waitpid(child, &status, 0) < 0) {
        if (g_stopSignal && !forwarded) {
            kill(child, g_stopSignal);
            forwarded = true;
        }
    }
    server.value().stop();
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}
