#pragma once
// Decodes a JPEG (baseline or progressive, any chroma sampling, with or without restart
// markers; APPn and comment segments are skipped) into an opaque surface. Damaged data is an
// error, never a partial picture: truncated and corrupt input fail with libjpeg's message.

#include "platform/core/Result.h"
#include "platform/graphics/Surface.h"

#include <cstdint>
#include <span>

namespace ondessa::codecs {

constexpr int kMaxJpegSide = 16384;
// About 128 MB of pixels; checked before anything large is allocated.
constexpr std::int64_t kMaxJpegPixels = std::int64_t(1) << 25;
// Far beyond any real progressive file, it stops crafted files with endless tiny scans.
constexpr int kMaxJpegScans = 256;

Result<graphics::Surface> decodeJpeg(std::span<const std::uint8_t> bytes);

} // namespace ondessa::codecs
