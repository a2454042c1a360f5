#pragma once
// The text renderer on Windows: GDI fonts made with CreateFont from the stored name, size,
// weight, italic and character set, rasterized anti-aliased in grey into a private bitmap and
// blended into surfaces as coverage. GDI never writes into a surface itself, since it leaves
// every pixel it touches with alpha 0. Fonts are cached per (name, pixel height, weight,
// italic, character set); calls are serialized by a mutex. No Windows header is seen here.

#include "platform/backend/TextRenderer.h"

#include <memory>
#include <mutex>

namespace ondessa::platform::text {

class GdiTextRenderer final : public TextRenderer {
public:
    GdiTextRenderer();
    ~GdiTextRenderer() override;

    GdiTextRenderer(const GdiTextRenderer&) = delete;
    GdiTextRenderer& operator=(const GdiTextRenderer&) = delete;

    TextExtent measure(const FontDescription& font, std::string_view utf8, float dotsPerInch) override;
    void draw(graphics::Surface& target, graphics::Rect clip, graphics::Point topLeft, const FontDescription& font,
        std::string_view utf8, graphics::Pixel colour, float dotsPerInch) override;

private:
    struct State; // the GDI objects, behind the Windows types
    std::mutex m_mutex;
    std::unique_ptr<State> m_state;
};

} // namespace ondessa::platform::text
