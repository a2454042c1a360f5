/*
 * Gives a surface its xdg-shell toplevel role, takes it away again and posts the compositor's
 * close request as an event. The base class drives it: show() calls createRole, whose commit
 * without a buffer asks for the first configure, and surfaceConfigure acknowledges that and sets
 * the flag show() waits for. Sizes are divided by m_pixelsPerUnit on their way to the compositor,
 * pointer positions multiplied by it on their way back.
 */
#include "platform/backends/wayland/WaylandToplevel.h"

#include "platform/backends/wayland/WaylandConnection.h"

#include <wayland-client.h>
#include <xdg-shell-client-protocol.h>

#include <algorithm>
#include <cmath>

namespace ondessa::platform::wayland {

WaylandToplevel::WaylandToplevel(WaylandConnection& connection, WindowHandle handle, WindowKind kind, graphics::Rect bounds,
    EventPoster post, std::string title, std::string applicationId)
    : WaylandWindow(connection, handle, kind, bounds, std::move(post))
    , m_title(std::move(title))
    , m_applicationId(std::move(applicationId))
{
}

WaylandToplevel::~WaylandToplevel()
{
    // Here rather than in the base destructor, where the virtual destroyRole would no longer reach
    // this class.
    hide();
}

void WaylandToplevel::forgetParent(const WaylandToplevel* parent)
{
    if (m_parent == parent)
        m_parent = nullptr;
}

void WaylandToplevel::createRole(wl_surface* surface)
{
    static const xdg_surface_listener surfaceListener = { .configure = &WaylandToplevel::surfaceConfigure };
    static const xdg_toplevel_listener toplevelListener = { .configure = &WaylandToplevel::toplevelConfigure,
        .close = &WaylandToplevel::toplevelClose,
        .configure_bounds = &WaylandToplevel::configureBounds,
        .wm_capabilities = &WaylandToplevel::capabilities };
    m_xdgSurface = xdg_wm_base_get_xdg_surface(m_connection.globals().windowManager, surface);
    xdg_surface_add_listener(m_xdgSurface, &surfaceListener, this);
    m_toplevel = xdg_surface_get_toplevel(m_xdgSurface);
    xdg_toplevel_add_listener(m_toplevel, &toplevelListener, this);
    xdg_toplevel_set_title(m_toplevel, m_title.c_str());
    xdg_toplevel_set_app_id(m_toplevel, m_applicationId.c_str());
    // A fixed size: tiling compositors float such windows instead of stretching them.
    const graphics::Rect place = bounds();
    // A width of 800 pixels at 1.25 pixels a unit becomes 640 units. At least 1, because xdg-shell
    // reads a minimum or maximum of 0 as no limit.
    const graphics::Size size { std::max(1, int(std::lround(place.width / m_pixelsPerUnit))),
        std::max(1, int(std::lround(place.height / m_pixelsPerUnit))) };
    setBufferPixels({ place.width, place.height }, size);
    xdg_toplevel_set_min_size(m_toplevel, size.width, size.height);
    xdg_toplevel_set_max_size(m_toplevel, size.width, size.height);
    if (m_parent && m_parent->toplevel())
        xdg_toplevel_set_parent(m_toplevel, m_parent->toplevel());
    wl_surface_commit(surface);
}

graphics::Point WaylandToplevel::windowPoint(double x, double y) const
{
    // Floor keeps positions left of or above the window negative: -0.4 gives -1, not 0.
    return { int(std::floor(x * m_pixelsPerUnit)), int(std::floor(y * m_pixelsPerUnit)) };
}

void WaylandToplevel::destroyRole()
{
    // xdg-shell wants the toplevel destroyed before its xdg_surface. The nulls afterwards make
    // toplevel() report that there is no role to be a parent with.
    if (m_toplevel)
        xdg_toplevel_destroy(m_toplevel);
    if (m_xdgSurface)
        xdg_surface_destroy(m_xdgSurface);
    m_toplevel = nullptr;
    m_xdgSurface = nullptr;
}

void WaylandToplevel::surfaceConfigure(void* data, xdg_surface* xdgSurface, std::uint32_t serial)
{
    xdg_surface_ack_configure(xdgSurface, serial);
    static_cast<WaylandToplevel*>(data)->configured();
}

void WaylandToplevel::toplevelClose(void* data, xdg_toplevel*)
{
    auto& self = *static_cast<WaylandToplevel*>(data);
    self.post(CloseRequestEvent { self.handle() });
}

} // namespace ondessa::platform::wayland
