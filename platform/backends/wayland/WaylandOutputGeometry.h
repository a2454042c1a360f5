#pragma once
// The maths of an output's place and pixels, with no protocol in it. The compositor lays outputs
// out in logical units (xdg-output), each with its own pixels per unit (its scale, whole or
// fractional) and its own turn (wl_output's transform). The desktop is that layout in the first
// output's pixels: each output's logical rectangle, relative to the first's, times the first
// output's pixels per unit, so the first is exactly its own pixels, a pointer step is the same
// number of desktop pixels on every output, and outputs that touch in the layout touch here.
// Where another output has more or fewer pixels per unit than the first, its desktop rectangle
// is sampled to and from its own pixels.

#include "platform/graphics/Geometry.h"

namespace ondessa::platform::wayland {

class WaylandOutputGeometry {
public:
    // The mode's pixels as the output shows them: a quarter turn puts them on their side.
    static graphics::Size shownPixels(graphics::Size mode, int transform);

    // Desktop pixels per unit of the layout, across and down.
    struct PixelsPerUnit {
        double x = 1.0;
        double y = 1.0;
    };
    // Those of an output `logical` in the layout with `pixels` (as shown); 1 where it has no size.
    static PixelsPerUnit pixelsPerUnit(graphics::Rect logical, graphics::Size pixels);

    // Where `logical` lies in desktop pixels at `density`, the first output's top-left being
    // `firstOrigin` in the layout. Edges are rounded one by one, so neighbours share them.
    static graphics::Rect desktopRect(graphics::Rect logical, graphics::Point firstOrigin, PixelsPerUnit density);

    // The framebuffer pixel (as screencopy gives it: the mode, not turned) that shows `shown`,
    // a pixel of the output as its user sees it, `mode` being the framebuffer's size.
    static graphics::Point framebufferPoint(graphics::Point shown, graphics::Size mode, int transform);

    // Of `from` pixels sampled into `to`, the one pixel `at` of `to` shows (the nearest centre).
    static int sampled(int at, int to, int from);
    // The pixels of a `to`-sized image that sample any pixel of `rect` of a `from`-sized one.
    static graphics::Rect sampledBy(graphics::Rect rect, graphics::Size from, graphics::Size to);
};

} // namespace ondessa::platform::wayland
