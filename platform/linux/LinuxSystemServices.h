#pragma once
// The system services on Linux, whatever the window system: text through FreeType and
// fontconfig, the registry's one value read from the network state, documents opened with
// xdg-open.

#include "platform/backend/SystemServices.h"
#include "platform/linux/DesktopOpener.h"
#include "platform/linux/NetworkRegistryView.h"

#include <memory>
#include <string>

namespace ondessa::platform::linuxos {

class LinuxSystemServices final : public SystemServices {
public:
    explicit LinuxSystemServices(std::string programName);

    TextRenderer& textRenderer() override;
    const RegistryView& registry() const override;
    int openDocument(WindowHandle owner, std::string_view verb, std::string_view file, std::string_view parameters,
        std::string_view directory, int showCommand) override;

private:
    NetworkRegistryView m_registry;
    DesktopOpener m_opener;
    std::unique_ptr<TextRenderer> m_text; // the system's: FreeType, started with the first text
};

} // namespace ondessa::platform::linuxos
