#pragma once
// Reads a PNG file (a compositor's screenshot) into the pixels the tests look at.

#include "platform/core/Result.h"
#include "tests/e2e/program/ScreenImage.h"

#include <string>

namespace ondessa::e2e {

Result<ScreenImage> readPngImage(const std::string& path);

} // namespace ondessa::e2e
