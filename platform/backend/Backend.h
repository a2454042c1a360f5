#pragma once
// What a platform must offer the forms runtime: a window system (WindowSystem.h) and the
// operating-system services beside it (SystemServices.h). Each native backend provides both; the headless one
// stands in for both in tests.

#include "platform/backend/WindowSystem.h"
#include "platform/backend/SystemServices.h"

namespace ondessa::platform {

class Backend : public WindowSystem, public SystemServices { };

} // namespace ondessa::platform
