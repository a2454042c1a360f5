#pragma once
// The platform a runtime uses, opened the first time something needs it, so that a command line
// that opens no window runs without a display. Opening it claims the program's place among
// running instances; asking for anything here may therefore open the display (and throw
// platform::DisplayFailure when it cannot).

#include "platform/backend/SystemServices.h"
#include "platform/backend/WindowSystem.h"

#include <functional>

namespace ondessa::forms {

// The platform as the runtime uses it: both halves kept alive by whoever opened them.
struct RuntimePlatform {
    platform::WindowSystem& windowSystem;
    platform::SystemServices& services;
};

class PlatformOnDemand {
public:
    // A platform already open: the program's place on it is claimed at once.
    explicit PlatformOnDemand(RuntimePlatform opened);
    // `open` returns a platform the caller keeps alive, or throws platform::DisplayFailure.
    explicit PlatformOnDemand(std::function<RuntimePlatform()> open);

    platform::WindowSystem& windowSystem() { return opened().windowSystem; }
    platform::SystemServices& services() { return opened().services; }
    // True when another instance was running when the platform was opened.
    bool previousInstance()
    {
        opened();
        return m_previousInstance;
    }

private:
    RuntimePlatform opened();
    // Keeps `platform` and claims the program's place on its display.
    void adopt(RuntimePlatform platform);

    std::function<RuntimePlatform()> m_open;
    platform::WindowSystem* m_windowSystem = nullptr; // null until opened
    platform::SystemServices* m_services = nullptr;
    bool m_previousInstance = false;
};

} // namespace ondessa::forms
