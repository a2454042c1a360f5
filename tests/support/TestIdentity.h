#pragma once
// The identity tests hand the platform and the runtime: names of their own, so a test that
// reads one back knows where it came from and never meets a running program's guard.

#include "platform/core/ProgramIdentity.h"

namespace ondessa::testing_support {

inline platform::ProgramIdentity testIdentity()
{
    return { .name = "someprogram", .windowClassName = "SomeClass", .instanceName = "Some.Test-Instance" };
}

} // namespace ondessa::testing_support
