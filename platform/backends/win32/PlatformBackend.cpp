#include "platform/backend/PlatformBackend.h"

#include "platform/backends/win32/Win32Backend.h"
#include "platform/backends/win32/Win32CommandLine.h"

namespace ondessa::platform {

void prepareProcess()
{
    // A GUI program starts without standard streams; there is nothing to put in order.
}

std::unique_ptr<Backend> createPlatformBackend(std::string& error)
{
    auto backend = win32::Win32Backend::open();
    if (!backend) {
        error = backend.error().message;
        return nullptr;
    }
    return std::move(backend).value();
}

std::string commandArguments(int, char**)
{
    // The C runtime's argv has re-split and unquoted the line; the program reads it as typed.
    return win32::argumentsOf(GetCommandLineA());
}

} // namespace ondessa::platform
