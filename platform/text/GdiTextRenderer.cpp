#include "platform/text/GdiTextRenderer.h"

#include "platform/text/WideString.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace ondessa::platform::text {

namespace {

// Enough for every font and size a dialog uses; past it the cache starts over rather than grows.
constexpr std::size_t kMaximumCachedFonts = 32;
constexpr double kMaximumPixelSize = 2048;

} // namespace

struct GdiTextRenderer::State {
    // Key: name, pixel height, weight, italic, character set.
    using FontKey = std::tuple<std::string, int, int, bool, int>;

    HDC dc = nullptr; // a memory context, selected into nothing but our fonts and scratch bitmap
    std::map<FontKey, HFONT> fonts;
    HBITMAP scratch = nullptr; // white-on-black rendering target, 32 bits, top-down
    void* scratchBits = nullptr;
    int scratchWidth = 0;
    int scratchHeight = 0;
    HGDIOBJ originalBitmap = nullptr;
    HGDIOBJ originalFont = nullptr;

    State()
    {
        dc = CreateCompatibleDC(nullptr);
        if (dc) {
            originalFont = GetCurrentObject(dc, OBJ_FONT);
            originalBitmap = GetCurrentObject(dc, OBJ_BITMAP);
        }
    }

    ~State()
    {
        if (dc) {
            SelectObject(dc, originalFont);
            SelectObject(dc, originalBitmap);
            DeleteDC(dc);
        }
        clearFonts();
        if (scratch)
            DeleteObject(scratch);
    }

    void clearFonts()
    {
        if (dc)
            SelectObject(dc, originalFont);
        for (auto& [key, font] : fonts)
            DeleteObject(font);
        fonts.clear();
    }

    // Selects the font into the context; false when it cannot be made.
    bool selectFont(const FontDescription& font, float dotsPerInch)
    {
        if (!dc)
            return false;
        const double pixels = double(font.points) * double(dotsPerInch) / 72.0;
        if (!std::isfinite(pixels) || pixels <= 0)
            return false;
        // A negative height asks for the em size, as the points of a font mean.
        const int height = -std::max(1, int(std::lround(std::min(pixels, kMaximumPixelSize))));
        const int weight = std::clamp(font.weight, 0, 1000);
        FontKey key { font.name, height, weight, font.italic, font.charset };
        HFONT handle = nullptr;
        if (auto cached = fonts.find(key); cached != fonts.end()) {
            handle = cached->second;
        } else {
            if (fonts.size() >= kMaximumCachedFonts)
                clearFonts();
            const std::wstring face = wideFromUtf8(font.name);
            // TrueType only: "MS Sans Serif" then maps to its outline successor, which scales
            // and anti-aliases like every other font.
            handle = CreateFontW(height, 0, 0, 0, weight, font.italic ? TRUE : FALSE, FALSE, FALSE,
                DWORD(std::clamp(font.charset, 0, 255)), OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                DEFAULT_PITCH | FF_DONTCARE, face.substr(0, LF_FACESIZE - 1).c_str());
            if (!handle)
                return false;
            fonts.emplace(std::move(key), handle);
        }
        SelectObject(dc, handle);
        return true;
    }

    TextExtent extentOf(const std::wstring& text)
    {
        TextExtent extent;
        TEXTMETRICW metrics {};
        if (GetTextMetricsW(dc, &metrics)) {
            extent.ascent = metrics.tmAscent;
            extent.descent = metrics.tmDescent;
        }
        SIZE size {};
        if (!text.empty() && GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size))
            extent.width = size.cx;
        return extent;
    }

    bool ensureScratch(int width, int height)
    {
        if (scratch && scratchWidth >= width && scratchHeight >= height)
            return true;
        const int newWidth = std::max(width, scratchWidth);
        const int newHeight = std::max(height, scratchHeight);
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = newWidth;
        info.bmiHeader.biHeight = -newHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap)
            return false;
        SelectObject(dc, bitmap);
        if (scratch)
            DeleteObject(scratch);
        scratch = bitmap;
        scratchBits = bits;
        scratchWidth = newWidth;
        scratchHeight = newHeight;
        return true;
    }
};

GdiTextRenderer::GdiTextRenderer()
    : m_state(std::make_unique<State>())
{
}

GdiTextRenderer::~GdiTextRenderer() = default;

TextExtent GdiTextRenderer::measure(const FontDescription& font, std::string_view utf8, float dotsPerInch)
{
    std::lock_guard lock(m_mutex);
    if (!m_state->selectFont(font, dotsPerInch))
        return {};
    return m_state->extentOf(wideFromUtf8(utf8));
}

void GdiTextRenderer::draw(graphics::Surface& target, graphics::Rect clip, graphics::Point topLeft,
    const FontDescription& font, std::string_view utf8, graphics::Pixel colour, float dotsPerInch)
{
    const graphics::Rect visibleArea = clip.intersected(target.rect());
    if (visibleArea.isEmpty() || utf8.empty())
        return;
    std::lock_guard lock(m_mutex);
    State& state = *m_state;
    if (!state.selectFont(font, dotsPerInch))
        return;
    const std::wstring text = wideFromUtf8(utf8);
    const TextExtent extent = state.extentOf(text);
    // Italic slants and overhanging glyphs put ink beyond the advance: leave room on both sides.
    const int margin = extent.height() / 2 + 2;
    const graphics::Rect line { topLeft.x - margin, topLeft.y, extent.width + 2 * margin, extent.height() };
    const graphics::Rect visible = line.intersected(visibleArea);
    if (visible.isEmpty() || !state.ensureScratch(line.width, line.height))
        return;

    // White on black: the grey each pixel gets is the glyphs' coverage there.
    auto* pixels = static_cast<std::uint32_t*>(state.scratchBits);
    for (int y = 0; y < line.height; ++y)
        std::memset(pixels + std::size_t(y) * std::size_t(state.scratchWidth), 0, std::size_t(line.width) * 4);
    SetBkMode(state.dc, TRANSPARENT);
    SetTextColor(state.dc, RGB(255, 255, 255));
    SetTextAlign(state.dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    TextOutW(state.dc, margin, 0, text.c_str(), int(text.size()));
    GdiFlush(); // the bits are read directly below

    std::vector<unsigned char> coverage(std::size_t(visible.width) * std::size_t(visible.height));
    for (int y = 0; y < visible.height; ++y) {
        const std::uint32_t* row = pixels + std::size_t(visible.y - line.y + y) * std::size_t(state.scratchWidth)
            + (visible.x - line.x);
        unsigned char* out = coverage.data() + std::size_t(y) * std::size_t(visible.width);
        for (int x = 0; x < visible.width; ++x) {
            const std::uint32_t p = row[x];
            // Grey anti-aliasing gives equal channels; should the system force sub-pixel
            // rendering anyway, the strongest channel stands for the pixel.
            out[x] = std::max({ (unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p });
        }
    }
    target.blendCoverage(coverage.data(), visible.width, visible.height, visible.width, { visible.x, visible.y }, colour);
}

} // namespace ondessa::platform::text
