// The process entry: opens the platform's display, hands the command line to the forms runtime
// and runs the program's start-up procedure in it.

#include "platform/backend/PlatformBackend.h"
#include "platform/forms/Runtime.h"
#include "startup/modScreenSaver.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    const std::string command = ondessa::platform::commandArguments(argc, argv);
    std::string error;
    auto backend = ondessa::platform::createPlatformBackend(error);
    if (!backend) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    ondessa::forms::Runtime runtime(*backend, command);
    return runtime.run(&ondessa::modScreenSaver::Main);
}
