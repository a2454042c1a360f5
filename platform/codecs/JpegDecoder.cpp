#include "platform/codecs/JpegDecoder.h"

#include <bit>
#include <memory>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <string>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace ondessa::codecs {

namespace {

// libjpeg reports errors through a callback that must not return; ours jumps back to
// runDecoder. Everything libjpeg touches lives in this one struct, owned by the caller of
// runDecoder, so nothing local to the function holding setjmp changes between the jump and
// its landing, and no C++ object with a destructor is ever jumped over.
struct DecodeState {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX + 64];
    graphics::Surface* surface;
};

DecodeState& stateOf(j_common_ptr info)
{
    // `errors` is reached through info->err; the state holds info as its first member.
    return *reinterpret_cast<DecodeState*>(info);
}

[[noreturn]] void failWithLibraryMessage(j_common_ptr info)
{
    DecodeState& state = stateOf(info);
    (*info->err->format_message)(info, state.message);
    std::longjmp(state.jump, 1);
}

// Warnings (level -1) mean damaged data, such as a premature end of the file: a picture
// decoded from it would be partly grey, so it is treated as an error. Trace messages are ignored.
void onLibraryMessage(j_common_ptr info, int level)
{
    if (level < 0)
        failWithLibraryMessage(info);
}

void ignoreOutput(j_common_ptr) { }

void checkScanCount(j_common_ptr info)
{
    DecodeState& state = stateOf(info);
    if (state.info.is_decompressor && state.info.input_scan_number > kMaxJpegScans) {
        std::snprintf(state.message, sizeof state.message, "more than %d scans", kMaxJpegScans);
        std::longjmp(state.jump, 1);
    }
}

[[noreturn]] void failWith(DecodeState& state, const char* message)
{
    std::snprintf(state.message, sizeof state.message, "%s", message);
    std::longjmp(state.jump, 1);
}

bool runDecoder(DecodeState& state, const std::uint8_t* data, std::size_t size)
{
    if (setjmp(state.jump)) {
        jpeg_destroy_decompress(&state.info);
        return false;
    }
    jpeg_create_decompress(&state.info);
    state.info.mem->max_memory_to_use = 512L * 1024 * 1024;
    state.info.progress = &state.progress;
    jpeg_mem_src(&state.info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&state.info, TRUE);

    const JDIMENSION width = state.info.image_width;
    const JDIMENSION height = state.info.image_height;
    if (width == 0 || height == 0 || width > JDIMENSION(kMaxJpegSide) || height > JDIMENSION(kMaxJpegSide)) {
        std::snprintf(state.message, sizeof state.message, "picture size %ux%u is outside 1..%d", unsigned(width),
            unsigned(height), kMaxJpegSide);
        std::longjmp(state.jump, 1);
    }
    if (std::int64_t(width) * std::int64_t(height) > kMaxJpegPixels)
        failWith(state, "picture has too many pixels");
    switch (state.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        break;
    default:
        failWith(state, "unsupported colour space (only grey, YCbCr and RGB pictures)");
    }
    // Written straight into the surface as 0xAARRGGBB words, alpha set to 0xFF.
    state.info.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    state.info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&state.info);
    if (state.info.output_width != width || state.info.output_height != height || state.info.output_components != 4)
        failWith(state, "unexpected output format");

    try {
        state.surface->resize(int(width), int(height), graphics::kOpaque);
    } catch (const std::bad_alloc&) {
        failWith(state, "out of memory for the pixels");
    }
    constexpr int kRowsPerCall = 16;
    JSAMPROW rows[kRowsPerCall];
    while (state.info.output_scanline < height) {
        const JDIMENSION first = state.info.output_scanline;
        int count = 0;
        while (count < kRowsPerCall && first + JDIMENSION(count) < height) {
            rows[count] = reinterpret_cast<JSAMPROW>(state.surface->row(int(first) + count));
            ++count;
        }
        if (jpeg_read_scanlines(&state.info, rows, JDIMENSION(count)) == 0)
            failWith(state, "no progress reading the image data");
    }
    jpeg_finish_decompress(&state.info);
    jpeg_destroy_decompress(&state.info);
    return true;
}

} // namespace

Result<graphics::Surface> decodeJpeg(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return Error { "JPEG: does not begin with FF D8" };

    graphics::Surface surface;
    // Large (libjpeg's structs) and only touched through a pointer by the C code.
    auto state = std::make_unique<DecodeState>();
    state->info.err = jpeg_std_error(&state->errors);
    state->errors.error_exit = failWithLibraryMessage;
    state->errors.emit_message = onLibraryMessage;
    state->errors.output_message = ignoreOutput;
    state->progress.progress_monitor = checkScanCount;
    state->surface = &surface;
    state->message[0] = '\0';

    if (!runDecoder(*state, bytes.data(), bytes.size()))
        return Error { std::string("JPEG: ") + state->message };
    return surface;
}

} // namespace ondessa::codecs
