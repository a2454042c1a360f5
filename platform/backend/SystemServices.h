#pragma once
// The operating-system services the program reaches besides the window system: text rasterizing,
// the registry and the desktop's document opener. Kept apart from the window system so a test or
// a new target composes the two as it needs.

#include "platform/backend/Events.h"
#include "platform/backend/RegistryView.h"
#include "platform/backend/TextRenderer.h"

#include <string_view>

namespace ondessa::platform {

class SystemServices {
public:
    virtual ~SystemServices() = default;

    virtual TextRenderer& textRenderer() = 0;
    virtual const RegistryView& registry() const = 0;
    // Asks the desktop to open `file` (a document, program or address) without waiting for it;
    // any message the desktop shows about it belongs to `owner`. Returns more than 32 on
    // success, else a shell error code (2: no program to open it).
    virtual int openDocument(WindowHandle owner, std::string_view verb, std::string_view file, std::string_view parameters,
        std::string_view directory, int showCommand) = 0;
};

} // namespace ondessa::platform
