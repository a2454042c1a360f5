// The process entry: hands the command line to the forms runtime, which opens the platform's
// display only once the program needs a window, and runs the program's start-up procedure.

#include "assets/ProductInfo.h"
#include "platform/backend/DisplayFailure.h"
#include "platform/backend/PlatformBackend.h"
#include "platform/core/ProgramName.h"
#include "platform/forms/Runtime.h"
#include "startup/modScreenSaver.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

// A descriptor among 0-2 that was closed at start would be the next one opened, the display
// connection itself, and every message meant for stderr would go into the X protocol stream.
void holdStandardDescriptors()
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1)
            continue;
        const int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (opened > 2) // the lowest free descriptor was already taken: leave the rest as they are
            close(opened);
    }
}

} // namespace

int main(int argc, char** argv)
{
    holdStandardDescriptors();
    ondessa::platform::setProgramName(ondessa::assets::kInternalName);

    // The runtime's command text is the arguments without the program's own name.
    std::string command;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            command += ' ';
        command += argv[i];
    }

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
