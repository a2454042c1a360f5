/*
 * Small text helpers without error reporting: a file that cannot be opened reads the same as an
 * empty one.
 */
#include "tests/e2e/wayland/CompositorFiles.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace ondessa::e2e {

std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> readLines(const std::string& path)
{
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

std::string colourText(std::uint32_t rgb)
{
    // Exactly '#', six digits and the terminator; the mask keeps a larger value from needing more
    // digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", unsigned(rgb & 0xFFFFFF));
    return text;
}

} // namespace ondessa::e2e
