#include "tools/asset_generator/JpegWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>

namespace ondessa::tools {

namespace {

// Seven scans: DC first with one bit held back, the chroma AC in one go, luma AC split by
// frequency with its low bit refined last, and the held-back DC bit to finish.
const jpeg_scan_info kSevenScans[] = {
    { 3, { 0, 1, 2, 0 }, 0, 0, 0, 1 },
    { 1, { 0, 0, 0, 0 }, 1, 5, 0, 0 },
    { 1, { 1, 0, 0, 0 }, 1, 63, 0, 0 },
    { 1, { 2, 0, 0, 0 }, 1, 63, 0, 0 },
    { 1, { 0, 0, 0, 0 }, 6, 63, 0, 1 },
    { 1, { 0, 0, 0, 0 }, 6, 63, 1, 0 },
    { 3, { 0, 1, 2, 0 }, 0, 0, 1, 0 },
};

void appendBigEndian16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(std::uint8_t(value >> 8));
    out.push_back(std::uint8_t(value));
}

// Photoshop's image resource block with a single ResolutionInfo record.
std::vector<std::uint8_t> photoshopSegment(int dotsPerInch)
{
    std::vector<std::uint8_t> out;
    const char header[] = "Photoshop 3.0";
    out.insert(out.end(), header, header + sizeof header); // with its terminating zero
    const char type[] = "8BIM";
    out.insert(out.end(), type, type + 4);
    appendBigEndian16(out, 0x03ED); // ResolutionInfo
    appendBigEndian16(out, 0); // empty, padded name
    appendBigEndian16(out, 0);
    appendBigEndian16(out, 16); // record size
    for (int axis = 0; axis < 2; ++axis) {
        appendBigEndian16(out, unsigned(dotsPerInch)); // 16.16 fixed point
        appendBigEndian16(out, 0);
        appendBigEndian16(out, 1); // pixels per inch
        appendBigEndian16(out, 1); // shown in inches
    }
    return out;
}

std::vector<std::uint8_t> adobeSegment()
{
    // "Adobe", version 100, no flags, transform 1 (YCbCr).
    return { 'A', 'd', 'o', 'b', 'e', 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x01 };
}

void failEncoding(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    std::fprintf(stderr, "asset_generator: JPEG encoding failed: %s\n", message);
    std::exit(1);
}

} // namespace

std::vector<std::uint8_t> JpegWriter::encode(const std::vector<std::uint8_t>& rgb, int width, int height,
    const JpegSettings& settings)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    errors.error_exit = failEncoding; // a tool: stopping with the message is the right reaction
    jpeg_create_compress(&info);

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);

    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, settings.quality, TRUE);
    info.dct_method = JDCT_ISLOW;
    info.optimize_coding = TRUE;

    const int horizontalFactor = settings.chroma == ChromaSampling::Half420 ? 2 : 1;
    info.comp_info[0].h_samp_factor = horizontalFactor;
    info.comp_info[0].v_samp_factor = horizontalFactor;
    for (int c = 1; c < 3; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }

    info.write_JFIF_header = TRUE;
    info.JFIF_major_version = 1;
    info.JFIF_minor_version = UINT8(settings.jfifMinorVersion);
    info.density_unit = 1; // dots per inch
    info.X_density = UINT16(settings.dotsPerInch);
    info.Y_density = UINT16(settings.dotsPerInch);
    info.write_Adobe_marker = FALSE; // written by hand below, after the Photoshop block

    if (settings.restart == RestartMarkers::EveryMcuRow)
        info.restart_interval = unsigned((width + 8 * horizontalFactor - 1) / (8 * horizontalFactor));

    if (settings.coding == JpegCoding::Progressive) {
        info.scan_info = kSevenScans;
        info.num_scans = int(sizeof kSevenScans / sizeof kSevenScans[0]);
    }

    jpeg_start_compress(&info, TRUE);
    if (settings.extras == ExtraSegments::PhotoshopCommentAdobe) {
        const std::vector<std::uint8_t> photoshop = photoshopSegment(settings.dotsPerInch);
        jpeg_write_marker(&info, JPEG_APP0 + 13, photoshop.data(), unsigned(photoshop.size()));
        jpeg_write_marker(&info, JPEG_COM, reinterpret_cast<const JOCTET*>(settings.comment.data()),
            unsigned(settings.comment.size()));
        const std::vector<std::uint8_t> adobe = adobeSegment();
        jpeg_write_marker(&info, JPEG_APP0 + 14, adobe.data(), unsigned(adobe.size()));
    }

    const std::size_t stride = std::size_t(width) * 3;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + stride * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);

    std::vector<std::uint8_t> result(buffer, buffer + size);
    std::free(buffer);
    return result;
}

} // namespace ondessa::tools
