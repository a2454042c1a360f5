#include "platform/graphics/Surface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ondessa::graphics {

Surface::Surface(int width, int height, Pixel fill)
{
    resize(width, height, fill);
}

Surface Surface::overMemory(int width, int height, Pixel* pixels, std::shared_ptr<void> keeper, Pixel fill)
{
    Surface surface;
    surface.m_width = std::max(width, 0);
    surface.m_height = std::max(height, 0);
    surface.m_provided = std::move(keeper);
    surface.m_data = pixels;
    surface.fill(fill);
    return surface;
}

Surface::Surface(const Surface& other)
    : m_width(other.m_width)
    , m_height(other.m_height)
    , m_owned(other.m_data, other.m_data + std::size_t(other.m_width) * std::size_t(other.m_height))
    , m_data(m_owned.data())
{
}

Surface& Surface::operator=(const Surface& other)
{
    if (this != &other)
        *this = Surface(other);
    return *this;
}

Surface::Surface(Surface&& other) noexcept
    : m_width(std::exchange(other.m_width, 0))
    , m_height(std::exchange(other.m_height, 0))
    , m_owned(std::move(other.m_owned))
    , m_provided(std::move(other.m_provided))
    , m_data(std::exchange(other.m_data, nullptr))
{
    other.m_owned.clear();
}

Surface& Surface::operator=(Surface&& other) noexcept
{
    if (this != &other) {
        m_width = std::exchange(other.m_width, 0);
        m_height = std::exchange(other.m_height, 0);
        m_owned = std::move(other.m_owned);
        other.m_owned.clear();
        m_provided = std::move(other.m_provided);
        m_data = std::exchange(other.m_data, nullptr);
    }
    return *this;
}

bool Surface::operator==(const Surface& other) const
{
    const std::size_t count = std::size_t(m_width) * std::size_t(m_height);
    return m_width == other.m_width && m_height == other.m_height && std::equal(m_data, m_data + count, other.m_data);
}

void Surface::resize(int width, int height, Pixel fill)
{
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_provided.reset();
    m_owned.assign(std::size_t(m_width) * std::size_t(m_height), fill);
    m_data = m_owned.data();
}

Rect Surface::fillRect(Rect r, Pixel p)
{
    const Rect clip = r.intersected(rect());
    for (int y = clip.y; y < clip.bottom(); ++y)
        std::fill_n(row(y) + clip.x, clip.width, p);
    return clip;
}

Rect Surface::maskRect(Rect r, Pixel colour)
{
    const Rect clip = r.intersected(rect());
    const Pixel mask = colour | 0xFF000000u;
    for (int y = clip.y; y < clip.bottom(); ++y) {
        Pixel* line = row(y) + clip.x;
        for (int x = 0; x < clip.width; ++x)
            line[x] &= mask;
    }
    return clip;
}

namespace {

Pixel blend(Pixel dst, Pixel src, unsigned alpha)
{
    if (alpha == 255)
        return src | kOpaque;
    if (alpha == 0)
        return dst;
    const unsigned inv = 255 - alpha;
    auto mix = [&](unsigned shift) {
        const unsigned s = (src >> shift) & 0xFF;
        const unsigned d = (dst >> shift) & 0xFF;
        return ((s * alpha + d * inv + 127) / 255) << shift;
    };
    return kOpaque | mix(16) | mix(8) | mix(0);
}

// Rows this narrow are copied pixel by pixel rather than by a call each.
constexpr int kNarrowCopy = 8;

} // namespace

Rect Surface::copyFrom(const Surface& source, Rect from, Point to)
{
    const Rect src = clipCopy(from, source.rect(), to, rect());
    if (src.isEmpty())
        return {};
    if (src.width <= kNarrowCopy) {
        // A moving picture's trail is columns a few pixels wide: a call to memmove for each of
        // their rows cost more than the pixels.
        for (int y = 0; y < src.height; ++y) {
            const Pixel* in = source.row(src.y + y) + src.x;
            Pixel* into = row(to.y + y) + to.x;
            for (int x = 0; x < src.width; ++x)
                into[x] = in[x];
        }
    } else {
        for (int y = 0; y < src.height; ++y)
            std::copy_n(source.row(src.y + y) + src.x, src.width, row(to.y + y) + to.x);
    }
    return { to.x, to.y, src.width, src.height };
}

Rect Surface::blendFrom(const Surface& source, Rect from, Point to)
{
    const Rect src = clipCopy(from, source.rect(), to, rect());
    if (src.isEmpty())
        return {};
    for (int y = 0; y < src.height; ++y) {
        const Pixel* in = source.row(src.y + y) + src.x;
        Pixel* out = row(to.y + y) + to.x;
        for (int x = 0; x < src.width; ++x)
            out[x] = blend(out[x], in[x], alphaOf(in[x]));
    }
    return { to.x, to.y, src.width, src.height };
}

Rect Surface::blendCoverage(const unsigned char* mask, int maskWidth, int maskHeight, int maskPitch, Point to, Pixel colour)
{
    const Rect placed { to.x, to.y, maskWidth, maskHeight };
    const Rect visible = placed.intersected(rect());
    for (int y = visible.y; y < visible.bottom(); ++y) {
        const unsigned char* cover = mask + std::size_t(y - to.y) * std::size_t(maskPitch) + (visible.x - to.x);
        Pixel* out = row(y) + visible.x;
        for (int x = 0; x < visible.width; ++x)
            out[x] = blend(out[x], colour, cover[x]);
    }
    return visible;
}

namespace {

struct Tap {
    int first = 0;
    std::vector<float> weights;
};

// A pixel's four channels as floats, in the order of its bytes in memory (blue, green, red,
// alpha on a little-endian machine); a vector of the compiler's, so arithmetic on it works on
// all four at once.
using Channels = float __attribute__((vector_size(16)));

Channels channelsOf(Pixel pixel)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(pixel)), zero);
    return Channels(_mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero)));
#else
    using Bytes = std::uint8_t __attribute__((vector_size(4)));
    using Ints = std::int32_t __attribute__((vector_size(16)));
    Bytes bytes;
    std::memcpy(&bytes, &pixel, sizeof pixel);
    return __builtin_convertvector(__builtin_convertvector(bytes, Ints), Channels);
#endif
}

// Each channel rounded to the nearest whole value within 0-255 (they are never negative).
Pixel pixelOf(Channels sum)
{
#if defined(__SSE2__)
    // Truncated as int() does, then narrowed with saturation: the clamp to 0-255.
    const __m128i ints = _mm_cvttps_epi32(__m128(sum + 0.5f));
    const __m128i words = _mm_packs_epi32(ints, ints);
    return Pixel(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
    Pixel pixel = 0;
    for (int lane = 3; lane >= 0; --lane)
        pixel = (pixel << 8) | std::uint32_t(std::clamp(int(sum[lane] + 0.5f), 0, 255));
    return pixel;
#endif
}

// One output pixel's source taps along one axis, for a tent filter centred on the output
// pixel's centre mapped into the source.
std::vector<Tap> tentTaps(int sourceLength, int targetLength)
{
    std::vector<Tap> taps(static_cast<std::size_t>(targetLength));
    const double scale = double(sourceLength) / double(targetLength);
    const double radius = std::max(scale, 1.0);
    for (int i = 0; i < targetLength; ++i) {
        const double centre = (i + 0.5) * scale - 0.5;
        const int first = std::max(0, int(std::floor(centre - radius)) + 1);
        const int last = std::min(sourceLength - 1, int(std::ceil(centre + radius)) - 1);
        Tap& tap = taps[std::size_t(i)];
        tap.first = first;
        double total = 0;
        for (int s = first; s <= last; ++s) {
            const double w = std::max(0.0, 1.0 - std::abs(s - centre) / radius);
            tap.weights.push_back(float(w));
            total += w;
        }
        if (total <= 0) { // a single nearest tap when the window holds no weight
            tap.first = std::clamp(int(std::lround(centre)), 0, sourceLength - 1);
            tap.weights.assign(1, 1.0f);
            total = 1;
        }
        for (float& w : tap.weights)
            w = float(w / total);
    }
    return taps;
}

} // namespace

Surface scaled(const Surface& source, Size size)
{
    if (size.width <= 0 || size.height <= 0 || source.isEmpty())
        return Surface(std::max(size.width, 0), std::max(size.height, 0));
    if (size == source.size())
        return source;

    const auto across = tentTaps(source.width(), size.width);
    const auto down = tentTaps(source.height(), size.height);

    // Horizontal pass into floating point, then vertical pass into pixels. Only the rows that
    // the output row being made reads are kept, each worked out once while it is in use. The
    // four channels of a pixel are summed side by side in one vector: each channel still gets
    // the same multiplications and additions in the same order, so the pixels are those of a
    // filter summing one channel at a time, in about half the instructions.
    std::size_t window = 1;
    for (const Tap& tap : down)
        window = std::max(window, tap.weights.size());
    const std::size_t rowLength = std::size_t(size.width);
    std::vector<Channels> middle(window * rowLength);
    std::vector<int> heldRow(window, -1);
    std::vector<const Channels*> rows(window);
    std::vector<Channels> sourceRow(std::size_t(source.width()));
    auto middleRow = [&](int y) -> const Channels* {
        const std::size_t slot = std::size_t(y) % window;
        Channels* out = middle.data() + slot * rowLength;
        if (heldRow[slot] == y)
            return out;
        heldRow[slot] = y;
        // Each source pixel feeds a few output pixels: turned into floats once.
        const Pixel* in = source.row(y);
        for (std::size_t x = 0; x < sourceRow.size(); ++x)
            sourceRow[x] = channelsOf(in[x]);
        for (std::size_t x = 0; x < rowLength; ++x) {
            const Tap& tap = across[x];
            const Channels* taps = sourceRow.data() + tap.first;
            Channels sum {};
            for (std::size_t k = 0; k < tap.weights.size(); ++k)
                sum += tap.weights[k] * taps[k];
            out[x] = sum;
        }
        return out;
    };

    Surface result(size.width, size.height);
    for (int y = 0; y < size.height; ++y) {
        const Tap& tap = down[std::size_t(y)];
        Pixel* out = result.row(y);
        // The window holds every tap row of this output row at once: they fall in distinct slots.
        const std::size_t count = tap.weights.size();
        for (std::size_t k = 0; k < count; ++k)
            rows[k] = middleRow(tap.first + int(k));
        for (std::size_t x = 0; x < rowLength; ++x) {
            Channels sum {};
            for (std::size_t k = 0; k < count; ++k)
                sum += tap.weights[k] * rows[k][x];
            out[x] = pixelOf(sum);
        }
    }
    return result;
}

} // namespace ondessa::graphics
