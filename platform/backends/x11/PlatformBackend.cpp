#include "platform/backend/PlatformBackend.h"

#include "platform/backends/x11/X11Backend.h"

namespace ondessa::platform {

std::unique_ptr<Backend> createPlatformBackend(std::string& error)
{
    auto backend = x11::X11Backend::open(nullptr);
    if (!backend) {
        error = backend.error().message;
        return nullptr;
    }
    return std::move(backend).value();
}

std::string commandArguments(int argc, char** argv)
{
    std::string arguments;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            arguments += ' ';
        arguments += argv[i];
    }
    return arguments;
}

} // namespace ondessa::platform
