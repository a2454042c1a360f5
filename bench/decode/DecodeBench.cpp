// Decodes each built-in picture and the icon many times and prints the median time per
// decode, then the median time for the whole set.
//
//   decode_bench [runs]   (default 101)

#include "assets/Assets.h"
#include "platform/codecs/ImageDecoder.h"
#include "platform/codecs/PictureBlock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Item {
    // Printed label only; decoding never looks at it.
    std::string name;
    // A view, not a copy: the encoded bytes must outlive the item.
    std::span<const std::uint8_t> image;
};

double medianOf(std::vector<double> values)
{
    // Sorts its own copy, so the caller's order stays. The list must not be empty, which main
    // ensures by making at least one run.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is no number, so "abc" and "-5" both end up as one run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 101;
    std::vector<Item> items;
    // The blocks are read before any clock starts, so the timings cover decodeImage alone.
    for (int i = 0; i < ondessa::assets::kSaverPictureCount; ++i)
        items.push_back({ "saver" + std::to_string(i) + ".jpg", ondessa::codecs::readPictureBlock(ondessa::assets::saverPictureBlock(i)).value() });
    items.push_back({ "tile.jpg", ondessa::codecs::readPictureBlock(ondessa::assets::tilePictureBlock()).value() });
    items.push_back({ "ondessa.ico", ondessa::codecs::readPictureBlock(ondessa::assets::iconBlock()).value() });

    std::printf("decode: median of %d runs each\n", runs);
    double totalPixels = 0;
    for (const Item& item : items) {
        std::vector<double> times;
        int width = 0;
        int height = 0;
        for (int run = 0; run < runs; ++run) {
            const auto start = Clock::now();
            const auto surface = ondessa::codecs::decodeImage(item.image);
            // Read before the error check, and before the surface is destroyed at the end of the
            // pass, so neither counts in this picture's time.
            const auto stop = Clock::now();
            if (!surface) {
                std::fprintf(stderr, "%s: %s\n", item.name.c_str(), surface.error().message.c_str());
                return 1;
            }
            width = surface.value().width();
            height = surface.value().height();
            times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
        }
        // Added once per picture, not per run, so the sum describes one pass over the set.
        totalPixels += double(width) * double(height);
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        std::printf("decode  %-12s %-8s %7.3f ms\n", item.name.c_str(), size.c_str(), medianOf(times));
    }

    // Whole passes are timed afresh, because the median of the passes need not equal the sum of
    // the pictures' medians. Here each result is destroyed inside the timed span, unlike above.
    std::vector<double> totals;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        for (const Item& item : items) {
            // Returns without a message; the first loop has already decoded each picture and
            // reported any error by name.
            if (!ondessa::codecs::decodeImage(item.image))
                return 1;
        }
        totals.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // Pixels divided by a million: a single 640x480 picture would show as 0.31 Mpixel.
    std::printf("decode  all %zu pictures, %.2f Mpixel: %.3f ms\n", items.size(), totalPixels / 1e6, medianOf(totals));
    return 0;
}
