#pragma once
// The saver's window and its covers: a layer-shell surface in the OVERLAY layer of one output,
// anchored to all four edges with no exclusive zone, so it lies over every panel. The saver's
// own takes the keyboard exclusively; covers take none (their pointer input still comes). The
// compositor closing it (its output gone, or it refused the surface) is reported as the window
// destroyed; the backend drops that news where the output went.
//
// Its buffers have the output's own pixels and show at the size the compositor configured,
// through a viewport: the output's pixels as its mode has them turned, or the compositor's
// preferred fractional scale of that size where it names one (wp_fractional_scale_v1).

#include "platform/backends/wayland/WaylandWindow.h"

struct wl_output;
struct wp_fractional_scale_v1;
struct zwlr_layer_surface_v1;

namespace ondessa::platform::wayland {

class WaylandLayerSurface final : public WaylandWindow {
public:
    // `namespaceName` is the compositor's label for it.
    WaylandLayerSurface(WaylandConnection& connection, WindowHandle handle, WindowKind kind, graphics::Rect bounds,
        EventPoster post, std::string namespaceName);
    ~WaylandLayerSurface() override;

    // Where it shows next time it is shown: `output`, whose whole-number scale is `scale` and
    // whose own pixels, as it shows them, are `pixels`; shown, its next buffers take `pixels`.
    void placeOn(wl_output* output, int scale, graphics::Size pixels);
    // Where it shows, or showed; null once that output is gone.
    wl_output* output() const { return m_output; }
    void forgetOutput() { m_output = nullptr; }
    // The compositor closed it, and it has not been shown again since.
    bool closedByCompositor() const { return m_closed; }
    graphics::Point windowPoint(double x, double y) const override;

protected:
    void createRole(wl_surface* surface) override;
    void destroyRole() override;

private:
    static void configure(void*, zwlr_layer_surface_v1*, std::uint32_t, std::uint32_t, std::uint32_t);
    static void closed(void*, zwlr_layer_surface_v1*);
    static void preferredScale(void*, wp_fractional_scale_v1*, std::uint32_t);
    void sizeBuffers();

    std::string m_namespace;
    wl_output* m_output = nullptr;
    int m_outputScale = 1;
    graphics::Size m_outputPixels;
    graphics::Size m_size; // as configured, in the compositor's units
    std::uint32_t m_preferredScale = 0; // in 120ths; 0 until the compositor names one
    zwlr_layer_surface_v1* m_layerSurface = nullptr;
    wp_fractional_scale_v1* m_fractionalScale = nullptr;
    bool m_closed = false;
};

} // namespace ondessa::platform::wayland
