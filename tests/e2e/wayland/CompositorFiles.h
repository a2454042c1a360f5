#pragma once
// What the compositor fixtures read and write as text: a whole file (a helper's output, a log)
// and a colour as the compositors' commands take it.

#include <cstdint>
#include <string>
#include <vector>

namespace ondessa::e2e {

// The file's whole text; empty where it cannot be read.
std::string readFile(const std::string& path);
// The file's lines, without their line ends.
std::vector<std::string> readLines(const std::string& path);
// 0xRRGGBB as "#RRGGBB".
std::string colourText(std::uint32_t rgb);

} // namespace ondessa::e2e
