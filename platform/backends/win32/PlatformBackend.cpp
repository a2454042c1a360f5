#include "platform/backend/PlatformBackend.h"

#include "platform/backends/win32/Win32Backend.h"
#include "platform/backends/win32/Win32CommandLine.h"
#include "platform/backends/win32/Win32SystemServices.h"

namespace ondessa::platform {

void prepareProcess()
{
    // A GUI program starts without standard streams; there is nothing to put in order.
}

std::optional<Platform> createPlatform(const ProgramIdentity& identity, const StartCommand& command, std::string& error)
{
    auto opened = win32::Win32Backend::open(identity);
    if (!opened) {
        error = opened.error().message;
        return std::nullopt;
    }
    std::unique_ptr<win32::Win32Backend> windows = std::move(opened).value();
    // "/c:HWND" stays the program's to read; the window it names owns the dialog.
    windows->setDialogOwner(reinterpret_cast<HWND>(win32::settingsWindowOf(command.arguments)));
    auto services = std::make_unique<win32::Win32SystemServices>(*windows);
    return Platform { std::move(windows), std::move(services) };
}

namespace win32 {

Result<std::unique_ptr<Win32WindowSystem>> Win32WindowSystem::open(const ProgramIdentity& identity)
{
    auto opened = Win32Backend::open(identity);
    if (!opened)
        return opened.error();
    return std::unique_ptr<Win32WindowSystem>(std::move(opened).value());
}

} // namespace win32

StartCommand readCommandLine(int, char**)
{
    // The C runtime's argv has re-split and unquoted the line; the program reads it as typed.
    return { .arguments = win32::argumentsOf(GetCommandLineA()) };
}

} // namespace ondessa::platform
