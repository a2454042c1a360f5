#include "platform/graphics/Surface.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

} // namespace

Rect Surface::copyFrom(const Surface& source, Rect from, Point to)
{
    const Rect src = clipCopy(from, source.rect(), to, rect());
    if (src.isEmpty())
        return {};
    for (int y = 0; y < src.height; ++y)
        std::copy_n(source.row(src.y + y) + src.x, src.width, row(to.y + y) + to.x);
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
    // the output row being made reads are kept, each worked out once while it is in use.
    std::size_t window = 1;
    for (const Tap& tap : down)
        window = std::max(window, tap.weights.size());
    const std::size_t rowFloats = std::size_t(size.width) * 4;
    std::vector<float> middle(window * rowFloats);
    std::vector<int> heldRow(window, -1);
    std::vector<const float*> rows(window);
    auto middleRow = [&](int y) -> const float* {
        const std::size_t slot = std::size_t(y) % window;
        float* out = middle.data() + slot * rowFloats;
        if (heldRow[slot] == y)
            return out;
        heldRow[slot] = y;
        const Pixel* in = source.row(y);
        for (int x = 0; x < size.width; ++x) {
            const Tap& tap = across[std::size_t(x)];
            float a = 0, r = 0, g = 0, b = 0;
            for (std::size_t k = 0; k < tap.weights.size(); ++k) {
                const Pixel p = in[std::size_t(tap.first) + k];
                const float w = tap.weights[k];
                a += w * float(alphaOf(p));
                r += w * float(redOf(p));
                g += w * float(greenOf(p));
                b += w * float(blueOf(p));
            }
            out[x * 4 + 0] = a;
            out[x * 4 + 1] = r;
            out[x * 4 + 2] = g;
            out[x * 4 + 3] = b;
        }
        return out;
    };

    Surface result(size.width, size.height);
    auto channel = [](float v) { return std::uint8_t(std::clamp(int(v + 0.5f), 0, 255)); };
    for (int y = 0; y < size.height; ++y) {
        const Tap& tap = down[std::size_t(y)];
        Pixel* out = result.row(y);
        // The window holds every tap row of this output row at once: they fall in distinct slots.
        const std::size_t count = tap.weights.size();
        for (std::size_t k = 0; k < count; ++k)
            rows[k] = middleRow(tap.first + int(k));
        for (int x = 0; x < size.width; ++x) {
            float a = 0, r = 0, g = 0, b = 0;
            for (std::size_t k = 0; k < count; ++k) {
                const float* p = rows[k] + std::size_t(x) * 4;
                const float w = tap.weights[k];
                a += w * p[0];
                r += w * p[1];
                g += w * p[2];
                b += w * p[3];
            }
            out[x] = makePixel(channel(r), channel(g), channel(b), channel(a));
        }
    }
    return result;
}

} // namespace ondessa::graphics
