// The process entry: hands the command line to the forms runtime, which opens the platform's
// display only once the program needs a window, and runs the program's start-up procedure.

#include "assets/ProductInfo.h"
#include "platform/backend/DisplayFailure.h"
#include "platform/backend/PlatformBackend.h"
#include "platform/core/ProgramName.h"
#include "platform/forms/Runtime.h"
#include "startup/modScreenSaver.h"

#include <memory>
#include <string>

int main(int argc, char** argv)
{
    ondessa::platform::prepareProcess();
    ondessa::platform::setProgramName(ondessa::assets::kInternalName);
    const std::string command = ondessa::platform::commandArguments(argc, argv);

    std::unique_ptr<ondessa::platform::Backend> backend;
    const auto openDisplay = [&backend]() -> ondessa::platform::Backend& {
        std::string error;
        backend = ondessa::platform::createPlatformBackend(error);
        if (!backend)
            throw ondessa::platform::DisplayFailure(error);
        return *backend;
    };
    ondessa::forms::Runtime runtime(openDisplay, command);
    return runtime.run(&ondessa::modScreenSaver::Main);
}
