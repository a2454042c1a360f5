/*
 * Binds the common `TextRenderer` interface to one implementation at compile time: the GDI
 * renderer where `_WIN32` is defined, the FreeType renderer elsewhere.
 */
#include "platform/text/SystemTextRenderer.h"

#ifdef _WIN32
#include "platform/text/GdiTextRenderer.h"
#else
#include "platform/text/FreeTypeTextRenderer.h"
#endif

namespace ondessa::platform::text {

std::unique_ptr<TextRenderer> createSystemTextRenderer()
{
#ifdef _WIN32
    return std::make_unique<GdiTextRenderer>();
#else
    return std::make_unique<FreeTypeTextRenderer>();
#endif
}

} // namespace ondessa::platform::text
