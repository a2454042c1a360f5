#pragma once
// The text renderer of the operating system the program was built for: FreeType and fontconfig
// on Unix, GDI on Windows. Every backend of that system, the headless one included, draws text
// through it, so a headless test sees the glyphs the real program shows.

#include "platform/backend/TextRenderer.h"

#include <memory>

namespace ondessa::platform::text {

std::unique_ptr<TextRenderer> createSystemTextRenderer();

} // namespace ondessa::platform::text
