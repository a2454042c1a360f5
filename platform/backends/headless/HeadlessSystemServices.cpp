/*
 * Creates the text renderer on first use and keeps it, and answers each document open with the
 * scripted result after logging it.
 */
#include "platform/backends/headless/HeadlessSystemServices.h"

#include "platform/text/SystemTextRenderer.h"

namespace ondessa::platform {

TextRenderer& HeadlessSystemServices::textRenderer()
{
    if (!m_text)
        m_text = text::createSystemTextRenderer();
    return *m_text;
}

int HeadlessSystemServices::openDocument(WindowHandle owner, std::string_view verb, std::string_view file,
    std::string_view parameters, std::string_view directory, int showCommand)
{
    // The views are copied into strings because the record outlives the call.
    m_opens.push_back({ std::string(verb), std::string(file), std::string(parameters), std::string(directory), showCommand, owner });
    return m_openResult;
}

} // namespace ondessa::platform
