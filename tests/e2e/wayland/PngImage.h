#pragma once
// Reads a PNG file (a compositor's screenshot) into the pixels the tests look at, and writes one
// (a desktop background of a test's making).

#include "platform/core/Result.h"
#include "tests/e2e/program/ScreenImage.h"

#include <string>

namespace ondessa::e2e {

Result<ScreenImage> readPngImage(const std::string& path);
Result<bool> writePngImage(const ScreenImage& image, const std::string& path);

} // namespace ondessa::e2e
