#include "platform/backend/PlatformBackend.h"

#include "platform/backends/x11/X11Backend.h"
#include "platform/backends/x11/X11HackCommandLine.h"
#include "platform/linux/LinuxSystemServices.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace ondessa::platform {

namespace {

// The command line as read at start: the window a screen-saver daemon gave us, or why the
// window it named cannot be used, said once the display is asked for.
std::optional<x11::X11HackCommandLine> g_hackCommandLine;

} // namespace

void prepareProcess()
{
    // A descriptor among 0-2 that was closed at start would be the next one opened, the display
    // connection itself, and every message meant for stderr would go into the X protocol stream.
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1)
            continue;
        const int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (opened > 2) // the lowest free descriptor was already taken: leave the rest as they are
            close(opened);
    }
}

std::optional<Platform> createPlatform(const ProgramIdentity& identity, std::string& error)
{
    unsigned long givenWindow = 0;
    if (g_hackCommandLine) {
        if (!g_hackCommandLine->error().empty()) {
            error = identity.name + ": " + g_hackCommandLine->error();
            return std::nullopt;
        }
        givenWindow = g_hackCommandLine->window();
    }
    auto opened = x11::X11Backend::open(nullptr, identity, givenWindow);
    if (!opened) {
        error = opened.error().message;
        return std::nullopt;
    }
    std::unique_ptr<x11::X11Backend> display = std::move(opened).value();
    auto services = std::make_unique<linuxos::LinuxSystemServices>(identity.name, display->instanceGuard());
    return Platform { std::move(display), std::move(services) };
}

namespace x11 {

Result<std::unique_ptr<X11WindowSystem>> X11WindowSystem::open(const char* displayName, const ProgramIdentity& identity)
{
    auto opened = X11Backend::open(displayName, identity);
    if (!opened)
        return opened.error();
    return std::unique_ptr<X11WindowSystem>(std::move(opened).value());
}

} // namespace x11

std::string commandArguments(int argc, char** argv)
{
    const std::span<const char* const> arguments(argv + 1, argc > 1 ? std::size_t(argc - 1) : 0);
    g_hackCommandLine = x11::X11HackCommandLine::read(arguments, std::getenv("XSCREENSAVER_WINDOW"));
    return g_hackCommandLine->arguments();
}

} // namespace ondessa::platform
