#pragma once
// Encodes 8-bit RGB pixels into a JPEG file with exactly the structure the program's pictures
// need (coding, chroma sampling, JFIF version and density, restart interval, extra segments).

#include <cstdint>
#include <string>
#include <vector>

namespace ondessa::tools {

enum class JpegCoding { Baseline, Progressive };
enum class ChromaSampling { Full444, Half420 };
enum class RestartMarkers { None, EveryMcuRow };
enum class ExtraSegments { None, PhotoshopCommentAdobe };

struct JpegSettings {
    JpegCoding coding = JpegCoding::Baseline;
    ChromaSampling chroma = ChromaSampling::Full444;
    int jfifMinorVersion = 2;
    int dotsPerInch = 72;
    RestartMarkers restart = RestartMarkers::EveryMcuRow;
    ExtraSegments extras = ExtraSegments::PhotoshopCommentAdobe;
    int quality = 90;
    std::string comment;
};

class JpegWriter {
public:
    // `rgb` holds width * height * 3 bytes, rows top-down.
    static std::vector<std::uint8_t> encode(const std::vector<std::uint8_t>& rgb, int width, int height,
        const JpegSettings& settings);
};

} // namespace ondessa::tools
