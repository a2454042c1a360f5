// desktop_pattern: paints the root window of a display, as xsetroot would, so that scripts have
// a recognisable desktop under the saver. The background stays after the tool ends.
//   desktop_pattern [--display :N] [RRGGBB]     (no colour: colour bars, grey ramp, checkerboard)

#include "tests/e2e/program/TestDesktop.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    std::string display;
    int next = 1;
    if (argc >= 3 && std::strcmp(argv[1], "--display") == 0) {
        display = argv[2];
        next = 3;
    }
    if (argc - next > 1) {
        std::fputs("usage: desktop_pattern [--display :N] [RRGGBB]\n", stderr);
        return 2;
    }
    auto desktop = ondessa::e2e::TestDesktop::open(display);
    if (!desktop) {
        std::fprintf(stderr, "desktop_pattern: %s\n", desktop.error().message.c_str());
        return 1;
    }
    if (next == argc) {
        desktop.value().paintTestPattern();
        return 0;
    }
    const char* text = argv[next];
    const char* end = text + std::strlen(text);
    unsigned colour = 0;
    const auto [at, error] = std::from_chars(text, end, colour, 16);
    if (error != std::errc() || at != end || end - text != 6) {
        std::fputs("usage: desktop_pattern [--display :N] [RRGGBB]\n", stderr);
        return 2;
    }
    desktop.value().paintSolid(colour);
    return 0;
}
