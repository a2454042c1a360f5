/*
 * Puts a window on one output as a layer-shell surface spanning it, and keeps its buffers matched
 * to that output. createRole sends the request and commits it without naming a size; configure
 * then brings the size, and sizeBuffers turns it into buffer pixels before configured() runs. The
 * pixels given to placeOn serve until the compositor names a fractional scale, which from then on
 * decides. placeOn belongs before showing, since createRole reads the output and scale it stored.
 */
#include "platform/backends/wayland/WaylandLayerSurface.h"

#include "platform/backends/wayland/WaylandConnection.h"

#include <fractional-scale-v1-client-protocol.h>
#include <wayland-client.h>
#include <wlr-layer-shell-unstable-v1-client-protocol.h>

#include <cmath>

namespace ondessa::platform::wayland {

WaylandLayerSurface::WaylandLayerSurface(WaylandConnection& connection, WindowHandle handle, WindowKind kind,
    graphics::Rect bounds, EventPoster post, std::string namespaceName)
    : WaylandWindow(connection, handle, kind, bounds, std::move(post))
    , m_namespace(std::move(namespaceName))
{
}

WaylandLayerSurface::~WaylandLayerSurface()
{
    // Done while this class still exists: a virtual call made from the base destructor would no
    // longer reach the destroyRole here.
    hide();
}

void WaylandLayerSurface::placeOn(wl_output* output, int scale, graphics::Size pixels)
{
    m_output = output;
    m_outputScale = scale;
    m_outputPixels = pixels;
    if (shown())
        sizeBuffers();
}

// Window pixels per unit of the surface: the window's desktop size over its configured size.
graphics::Point WaylandLayerSurface::windowPoint(double x, double y) const
{
    if (m_size.width <= 0 || m_size.height <= 0)
        return WaylandWindow::windowPoint(x, y);
    // A 2560-pixel window configured at 2048 units maps x = 100.5 to 125. Floor, unlike a plain
    // cast, keeps points just outside negative: -0.4 gives -1, not 0.
    return { int(std::floor(x * bounds().width / m_size.width)), int(std::floor(y * bounds().height / m_size.height)) };
}

void WaylandLayerSurface::sizeBuffers()
{
    graphics::Size pixels = m_outputPixels;
    // With a scale of 150 (1.25), a 2048 by 1152 surface gets 2560 by 1440 buffers. Both events
    // end here, so whichever of size and scale comes second settles the result.
    if (m_preferredScale > 0)
        pixels = { int(std::lround(m_size.width * m_preferredScale / 120.0)), int(std::lround(m_size.height * m_preferredScale / 120.0)) };
    setBufferPixels(pixels, m_size);
}

void WaylandLayerSurface::createRole(wl_surface* surface)
{
    // Static because libwayland keeps the pointer to a listener, not a copy.
    static const zwlr_layer_surface_v1_listener listener = { .configure = &WaylandLayerSurface::configure,
        .closed = &WaylandLayerSurface::closed };
    m_closed = false;
    setScale(m_outputScale);
    // Values from an earlier showing are dropped; zero means not yet told, which windowPoint and
    // sizeBuffers test for.
    m_size = {};
    m_preferredScale = 0;
    if (auto* manager = m_connection.globals().fractionalScale) {
        static const wp_fractional_scale_v1_listener scaleListener = { .preferred_scale = &WaylandLayerSurface::preferredScale };
        m_fractionalScale = wp_fractional_scale_manager_v1_get_fractional_scale(manager, surface);
        wp_fractional_scale_v1_add_listener(m_fractionalScale, &scaleListener, this);
    }
    m_layerSurface = zwlr_layer_shell_v1_get_layer_surface(m_connection.globals().layerShell, surface, m_output,
        ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, m_namespace.c_str());
    zwlr_layer_surface_v1_add_listener(m_layerSurface, &listener, this);
    zwlr_layer_surface_v1_set_anchor(m_layerSurface,
        ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT
            | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // The protocol allows zero only on an axis with both opposite edges anchored, as they are
    // above.
    zwlr_layer_surface_v1_set_size(m_layerSurface, 0, 0); // the whole output
    zwlr_layer_surface_v1_set_exclusive_zone(m_layerSurface, -1); // over panels, not beside them
    zwlr_layer_surface_v1_set_keyboard_interactivity(m_layerSurface,
        kind() == WindowKind::FullScreen ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                                         : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    wl_surface_commit(surface);
}

void WaylandLayerSurface::destroyRole()
{
    if (m_fractionalScale)
        wp_fractional_scale_v1_destroy(m_fractionalScale);
    m_fractionalScale = nullptr;
    if (m_layerSurface)
        zwlr_layer_surface_v1_destroy(m_layerSurface);
    m_layerSurface = nullptr;
}

void WaylandLayerSurface::configure(void* data, zwlr_layer_surface_v1* layerSurface, std::uint32_t serial, std::uint32_t width,
    std::uint32_t height)
{
    // The whole output in the compositor's units; the store has its desktop pixels, the buffers
    // the output's own.
    auto& self = *static_cast<WaylandLayerSurface*>(data);
    // The ack has to come before the commit that answers this configure.
    zwlr_layer_surface_v1_ack_configure(layerSurface, serial);
    self.m_size = { int(width), int(height) };
    self.sizeBuffers();
    self.configured();
}

void WaylandLayerSurface::preferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale)
{
    auto& self = *static_cast<WaylandLayerSurface*>(data);
    self.m_preferredScale = scale;
    self.sizeBuffers();
}

void WaylandLayerSurface::closed(void* data, zwlr_layer_surface_v1*)
{
    auto& self = *static_cast<WaylandLayerSurface*>(data);
    self.retire();
    // Set before the event is posted, so its handler finds closedByCompositor() already true.
    self.m_closed = true;
    self.post(WindowDestroyedEvent { self.handle() });
}

} // namespace ondessa::platform::wayland
