// The process entry: hands the command line and the program's identity to the forms runtime,
// which opens the platform's display only once the program needs a window, and runs the
// program's start-up procedure.

#include "assets/ProductInfo.h"
#include "platform/backend/DisplayFailure.h"
#include "platform/backend/PlatformBackend.h"
#include "platform/forms/Runtime.h"
#include "startup/modScreenSaver.h"

#include <optional>
#include <string>

namespace {

// The program as the system knows it: its messages, its windows' class, and the name under
// which a running instance is found.
ondessa::platform::ProgramIdentity programIdentity()
{
    const std::string name(ondessa::assets::kInternalName);
    return { .name = name, .windowClassName = "Vantor1", .instanceName = "Ondessa." + name + ".Instance" };
}

} // namespace

int main(int argc, char** argv)
{
    ondessa::platform::prepareProcess();
    const ondessa::platform::ProgramIdentity identity = programIdentity();
    const ondessa::platform::StartCommand command = ondessa::platform::readCommandLine(argc, argv);

    std::optional<ondessa::platform::Platform> platform;
    const auto openDisplay = [&platform, &identity, &command]() -> ondessa::forms::RuntimePlatform {
        std::string error;
        platform = ondessa::platform::createPlatform(identity, command, error);
        if (!platform)
            throw ondessa::platform::DisplayFailure(error);
        return { *platform->windowSystem, *platform->services };
    };
    ondessa::forms::Runtime runtime(openDisplay, identity, command.arguments);
    return runtime.run(&ondessa::modScreenSaver::Main);
}
