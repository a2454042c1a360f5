#include "platform/linux/LinuxSystemServices.h"

#include "platform/text/SystemTextRenderer.h"

namespace ondessa::platform::linuxos {

LinuxSystemServices::LinuxSystemServices(std::string programName)
    : m_opener(std::move(programName))
    , m_text(text::createSystemTextRenderer())
{
}

TextRenderer& LinuxSystemServices::textRenderer()
{
    return *m_text;
}

const RegistryView& LinuxSystemServices::registry() const
{
    return m_registry;
}

// The opener shows nothing of its own, so there is no owner to give it.
int LinuxSystemServices::openDocument(WindowHandle, std::string_view verb, std::string_view file,
    std::string_view parameters, std::string_view directory, int showCommand)
{
    return m_opener.open(verb, file, parameters, directory, showCommand);
}

} // namespace ondessa::platform::linuxos
