/*
 * Converts between the compositor's layout, desktop pixels and an output's framebuffer, in static
 * functions that keep no state. The density from pixelsPerUnit feeds desktopRect, while
 * framebufferPoint undoes an output's turn using the size shownPixels gives. sampled and sampledBy
 * are counterparts: one picks the source pixel for a target pixel, the other bounds the target
 * pixels a source rectangle can affect.
 */
#include "platform/backends/wayland/WaylandOutputGeometry.h"

#include <cmath>
#include <cstdint>

namespace ondessa::platform::wayland {

namespace {

// wl_output's transforms: a turn counter-clockwise in quarters (0-3), the flipped ones (4-7)
// mirrored left to right first.
constexpr int kFlipped = 4;

int scaledEdge(int edge, int origin, double pixelsPerUnit)
{
    return int(std::lround(double(edge - origin) * pixelsPerUnit));
}

} // namespace

graphics::Size WaylandOutputGeometry::shownPixels(graphics::Size mode, int transform)
{
    // Odd transforms are the quarter turns, flipped or not.
    return transform % 2 == 1 ? graphics::Size { mode.height, mode.width } : mode;
}

WaylandOutputGeometry::PixelsPerUnit WaylandOutputGeometry::pixelsPerUnit(graphics::Rect logical, graphics::Size pixels)
{
    return { logical.width > 0 ? double(pixels.width) / logical.width : 1.0,
        logical.height > 0 ? double(pixels.height) / logical.height : 1.0 };
}

graphics::Rect WaylandOutputGeometry::desktopRect(graphics::Rect logical, graphics::Point firstOrigin, PixelsPerUnit density)
{
    const int left = scaledEdge(logical.x, firstOrigin.x, density.x);
    const int top = scaledEdge(logical.y, firstOrigin.y, density.y);
    // Sizes are differences of rounded edges: at density 1.5, units 1 to 2 become pixels 2 to 3
    // and a neighbour starts at 3, where a rounded width of 2 would overlap it.
    return { left, top, scaledEdge(logical.right(), firstOrigin.x, density.x) - left,
        scaledEdge(logical.bottom(), firstOrigin.y, density.y) - top };
}

graphics::Point WaylandOutputGeometry::framebufferPoint(graphics::Point shown, graphics::Size mode, int transform)
{
    const graphics::Size seen = shownPixels(mode, transform);
    int x = shown.x;
    const int y = shown.y;
    if (transform >= kFlipped)
        x = seen.width - 1 - x;
    // For a 1920 by 1080 mode with transform 1, the shown top-left (0, 0) is read from (0, 1079),
    // the framebuffer's bottom-left.
    switch (transform % kFlipped) {
    case 1: return { y, seen.width - 1 - x }; // the picture turned a quarter counter-clockwise
    case 2: return { seen.width - 1 - x, seen.height - 1 - y };
    case 3: return { seen.height - 1 - y, x };
    default: return { x, y };
    }
}

int WaylandOutputGeometry::sampled(int at, int to, int from)
{
    if (to <= 0 || from <= 0)
        return 0;
    // The centre (at + 0.5) * from / to in whole numbers: pixel 1 of 4 over 10 gives 30 / 8 = 3.
    // The clamp below covers an `at` outside the image.
    const std::int64_t centre = (2 * std::int64_t(at) + 1) * from / (2 * std::int64_t(to));
    return int(centre < 0 ? 0 : centre >= from ? from - 1 : centre);
}

graphics::Rect WaylandOutputGeometry::sampledBy(graphics::Rect rect, graphics::Size from, graphics::Size to)
{
    if (from.width <= 0 || from.height <= 0)
        return {};
    const auto floorOf = [](int edge, int scaledTo, int scaledFrom) {
        return int(std::int64_t(edge) * scaledTo / scaledFrom);
    };
    const auto ceilOf = [](int edge, int scaledTo, int scaledFrom) {
        return int((std::int64_t(edge) * scaledTo + scaledFrom - 1) / scaledFrom);
    };
    // Rounded outwards so no affected pixel is missed: columns 3 to 5 of 10, scaled to 4, give 1
    // to 2, the pixel that samples column 3.
    const graphics::Rect covered { floorOf(rect.x, to.width, from.width), floorOf(rect.y, to.height, from.height), 0, 0 };
    const graphics::Rect whole { 0, 0, to.width, to.height };
    return graphics::Rect { covered.x, covered.y, ceilOf(rect.right(), to.width, from.width) - covered.x,
        ceilOf(rect.bottom(), to.height, from.height) - covered.y }
        .intersected(whole);
}

} // namespace ondessa::platform::wayland
