#include "platform/backends/wayland/WaylandLayerSurface.h"

#include "platform/backends/wayland/WaylandConnection.h"

#include <wayland-client.h>
#include <wlr-layer-shell-unstable-v1-client-protocol.h>

namespace ondessa::platform::wayland {

WaylandLayerSurface::WaylandLayerSurface(WaylandConnection& connection, WindowHandle handle, WindowKind kind,
    graphics::Rect bounds, EventPoster post, std::string namespaceName)
    : WaylandWindow(connection, handle, kind, bounds, std::move(post))
    , m_namespace(std::move(namespaceName))
{
}

WaylandLayerSurface::~WaylandLayerSurface()
{
    hide();
}

void WaylandLayerSurface::placeOn(wl_output* output, int scale)
{
    m_output = output;
    m_outputScale = scale;
}

void WaylandLayerSurface::createRole(wl_surface* surface)
{
    static const zwlr_layer_surface_v1_listener listener = { .configure = &WaylandLayerSurface::configure,
        .closed = &WaylandLayerSurface::closed };
    m_closed = false;
    setScale(m_outputScale);
    m_layerSurface = zwlr_layer_shell_v1_get_layer_surface(m_connection.globals().layerShell, surface, m_output,
        ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, m_namespace.c_str());
    zwlr_layer_surface_v1_add_listener(m_layerSurface, &listener, this);
    zwlr_layer_surface_v1_set_anchor(m_layerSurface,
        ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT
            | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(m_layerSurface, 0, 0); // the whole output
    zwlr_layer_surface_v1_set_exclusive_zone(m_layerSurface, -1); // over panels, not beside them
    zwlr_layer_surface_v1_set_keyboard_interactivity(m_layerSurface,
        kind() == WindowKind::FullScreen ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                                         : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    wl_surface_commit(surface);
}

void WaylandLayerSurface::destroyRole()
{
    if (m_layerSurface)
        zwlr_layer_surface_v1_destroy(m_layerSurface);
    m_layerSurface = nullptr;
}

void WaylandLayerSurface::configure(void* data, zwlr_layer_surface_v1* layerSurface, std::uint32_t serial, std::uint32_t,
    std::uint32_t)
{
    // The size is the output's, which the store already has: the buffer fills it at its scale.
    zwlr_layer_surface_v1_ack_configure(layerSurface, serial);
    static_cast<WaylandLayerSurface*>(data)->configured();
}

void WaylandLayerSurface::closed(void* data, zwlr_layer_surface_v1*)
{
    auto& self = *static_cast<WaylandLayerSurface*>(data);
    self.retire();
    self.m_closed = true;
    self.post(WindowDestroyedEvent { self.handle() });
}

} // namespace ondessa::platform::wayland
