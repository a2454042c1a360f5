#include "platform/backend/PlatformBackend.h"

#include "platform/backends/linux/BackendChooser.h"
#include "platform/backends/x11/X11Backend.h"
#include "platform/backends/x11/X11HackCommandLine.h"
#include "platform/backends/x11/X11WindowSystem.h"
#include "platform/linux/LinuxSystemServices.h"
#ifdef ONDESSA_WITH_WAYLAND
#include "platform/backends/wayland/WaylandWindowSystem.h"
#endif

#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace ondessa::platform {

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

namespace {

// A window system with the Linux services beside it.
template<typename System>
Result<Platform> withServices(Result<std::unique_ptr<System>> opened, const ProgramIdentity& identity)
{
    if (!opened)
        return opened.error();
    return Platform { std::move(opened).value(), std::make_unique<linuxos::LinuxSystemServices>(identity.name) };
}

} // namespace

std::optional<Platform> createPlatform(const ProgramIdentity& identity, const StartCommand& command, std::string& error)
{
    if (!command.error.empty()) {
        error = identity.name + ": " + command.error;
        return std::nullopt;
    }
    // A screen-saver daemon's window is always an X window, whatever else the session runs.
    const unsigned long givenWindow = command.givenWindow;
    linuxos::BackendChooser::Opener wayland;
#ifdef ONDESSA_WITH_WAYLAND
    if (!givenWindow)
        wayland = [&identity] { return withServices(wayland::WaylandWindowSystem::open(nullptr, identity), identity); };
#endif
    const linuxos::BackendChooser chooser(wayland,
        [&identity, givenWindow] { return withServices(x11::X11Backend::open(nullptr, identity, givenWindow), identity); });
    auto opened = chooser.open(givenWindow ? nullptr : std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"));
    if (!opened) {
        error = opened.error().message;
        return std::nullopt;
    }
    return std::move(opened).value();
}

StartCommand readCommandLine(int argc, char** argv)
{
    const std::span<const char* const> arguments(argv + 1, argc > 1 ? std::size_t(argc - 1) : 0);
    const x11::X11HackCommandLine line = x11::X11HackCommandLine::read(arguments, std::getenv("XSCREENSAVER_WINDOW"));
    return { .arguments = line.arguments(), .givenWindow = line.window(), .error = line.error() };
}

} // namespace ondessa::platform
