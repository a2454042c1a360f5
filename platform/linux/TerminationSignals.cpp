/*
 * Turns three termination signals into a flag and a readable pipe. A handler receives no object,
 * so constructor, handler and accessors share file-wide state.
 */
#include "platform/linux/TerminationSignals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace ondessa::platform::linuxos {

namespace {

constexpr int kSignals[] = { SIGTERM, SIGINT, SIGHUP };

volatile std::sig_atomic_t g_requested = 0;
int g_pipe[2] = { -1, -1 };
// Entry i holds the earlier action of kSignals[i].
struct sigaction g_previous[std::size(kSignals)] {};
bool g_installed = false;

void onSignal(int)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    g_requested = 1;
    if (g_pipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1); // a full pipe already wakes the loop
    }
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals()
{
    if (g_installed) {
        std::fprintf(stderr, "termination signals: installed twice\n");
        std::abort();
    }
    g_installed = true;
    g_requested = 0;
    // The pipe exists before the handlers, so the first signal can already use it; non-blocking
    // keeps a full pipe from hanging the handler.
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_pipe[0] = g_pipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, &g_previous[i]);
}

TerminationSignals::~TerminationSignals()
{
    // Handlers go back before the pipe closes, or onSignal could write to a closed or reused
    // descriptor.
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    for (int& end : g_pipe) {
        if (end >= 0)
            close(end);
        end = -1;
    }
    g_installed = false;
}

int TerminationSignals::descriptor() const
{
    return g_pipe[0];
}

bool TerminationSignals::requested() const
{
    // Stays true until another object is constructed.
    return g_requested != 0;
}

} // namespace ondessa::platform::linuxos
