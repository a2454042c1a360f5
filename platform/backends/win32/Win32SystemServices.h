#pragma once
// The system services on Windows: the real registry, the shell's ShellExecuteA (COM initialised
// for the extensions it may call) and GDI text. The shell's messages belong to one of our
// windows, which the window system knows.

#include "platform/backend/SystemServices.h"
#include "platform/backends/win32/Win32Backend.h"
#include "platform/backends/win32/Win32Registry.h"
#include "platform/text/GdiTextRenderer.h"

namespace ondessa::platform::win32 {

class Win32SystemServices final : public SystemServices {
public:
    // `windows` must outlive the services.
    explicit Win32SystemServices(const Win32Backend& windows);
    ~Win32SystemServices() override;
    Win32SystemServices(const Win32SystemServices&) = delete;
    Win32SystemServices& operator=(const Win32SystemServices&) = delete;

    TextRenderer& textRenderer() override;
    const RegistryView& registry() const override;
    int openDocument(WindowHandle owner, std::string_view verb, std::string_view file, std::string_view parameters,
        std::string_view directory, int showCommand) override;

private:
    const Win32Backend& m_windows;
    Win32Registry m_registry;
    text::GdiTextRenderer m_text;
    bool m_comInitialized = false;
};

} // namespace ondessa::platform::win32
