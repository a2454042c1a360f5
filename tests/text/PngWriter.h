#pragma once
// Writes a surface to a PNG file, for looking at rendered text by eye.

#include "platform/core/Result.h"
#include "platform/graphics/Surface.h"

#include <string>

namespace ondessa::tests {

Result<bool> writePng(const graphics::Surface& surface, const std::string& path);

} // namespace ondessa::tests
