// Renders a few captions to a PNG so the text can be checked by eye:
//   text_sample out.png
#include "platform/text/FreeTypeTextRenderer.h"
#include "tests/text/PngWriter.h"

#include <cstdio>

using namespace ondessa;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s out.png\n", argv[0]);
        return 2;
    }
    struct Line {
        platform::FontDescription font;
        const char* text;
        graphics::Pixel colour;
    };
    // Together the lines cover italic, regular, bold with kerning pairs, the default font, and
    // text beyond ASCII. The last one holds é, ï and the euro sign as UTF-8, then a lone FF byte
    // that is not valid, to show what the renderer draws for it.
    const Line lines[] = {
        { { "Arial", 11.25f, 400, true, 0 }, "Ondessa Screen Saver", graphics::makePixel(255, 0, 0) },
        { { "Arial", 11.25f, 400, false, 0 }, "Ondessa Screen Saver", graphics::makePixel(0, 0, 0) },
        { { "Arial", 11.25f, 700, false, 0 }, "Bold AVATAR Wave, yogi; 0123456789", graphics::makePixel(0, 0, 128) },
        { {}, "MS Sans Serif 8 pt: OK  Cancel  Settings...  Preview", graphics::makePixel(0, 0, 0) },
        { { "Times New Roman", 12.0f, 400, false, 0 }, "Caf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC 12 \xFF bad", graphics::makePixel(0, 96, 0) },
    };
    platform::text::FreeTypeTextRenderer renderer;
    graphics::Surface surface(360, 120, graphics::makePixel(255, 255, 255));
    // A grey band over the bottom 24 rows, filled first so that text reaching it is blended over
    // grey instead of white.
    surface.fillRect({ 0, 96, 360, 24 }, graphics::makePixel(192, 192, 192));
    int y = 4;
    for (const Line& line : lines) {
        renderer.draw(surface, surface.rect(), { 6, y }, line.font, line.text, line.colour, 96);
        // Each line moves down by its own measured height plus two pixels, so fonts of different
        // sizes do not overlap.
        y += renderer.measure(line.font, line.text, 96).height() + 2;
    }
    const auto written = tests::writePng(surface, argv[1]);
    if (!written) {
        std::fprintf(stderr, "%s\n", written.error().message.c_str());
        return 1;
    }
    return 0;
}
