/*
 * Keeps pointers to both halves of the platform and claims the instance place whenever they are
 * set.
 */
#include "platform/forms/PlatformOnDemand.h"

namespace ondessa::forms {

PlatformOnDemand::PlatformOnDemand(RuntimePlatform opened)
{
    adopt(opened);
}

PlatformOnDemand::PlatformOnDemand(std::function<RuntimePlatform()> open)
    : m_open(std::move(open))
{
}

RuntimePlatform PlatformOnDemand::opened()
{
    // If m_open throws, nothing is stored and the next call tries again.
    if (!m_windowSystem)
        adopt(m_open());
    return { *m_windowSystem, *m_services };
}

void PlatformOnDemand::adopt(RuntimePlatform platform)
{
    m_windowSystem = &platform.windowSystem;
    m_services = &platform.services;
    m_previousInstance = m_windowSystem->instanceGuard().claim();
}

} // namespace ondessa::forms
