#pragma once
// The system services beside the headless display, for tests: text drawn by the system's own
// renderer (so pixels match the native backend's), a registry in memory, and a record of every
// document the program asked the desktop to open. They share nothing with the display.

#include "platform/backend/SystemServices.h"
#include "platform/backends/headless/MemoryRegistry.h"

#include <memory>
#include <string>
#include <vector>

namespace ondessa::platform {

class HeadlessSystemServices final : public SystemServices {
public:
    // Scripting
    MemoryRegistry& memoryRegistry() { return m_registry; }
    void setOpenResult(int result) { m_openResult = result; }

    // Records
    struct OpenRecord {
        std::string verb, file, parameters, directory;
        int showCommand;
        WindowHandle owner = kNoWindow;
    };
    const std::vector<OpenRecord>& opens() const { return m_opens; }

    TextRenderer& textRenderer() override;
    const RegistryView& registry() const override { return m_registry; }
    int openDocument(WindowHandle owner, std::string_view verb, std::string_view file, std::string_view parameters,
        std::string_view directory, int showCommand) override;

private:
    std::vector<OpenRecord> m_opens;
    int m_openResult = 42;
    MemoryRegistry m_registry;
    std::unique_ptr<TextRenderer> m_text;
};

} // namespace ondessa::platform
