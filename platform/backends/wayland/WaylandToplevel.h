#pragma once
// The dialog and its message box: an xdg-shell toplevel of the window's fixed size. Wayland lets
// no client place its windows, so the stored position is not used; the message box names the
// dialog as its parent, and the compositor keeps it above it. Its pixels are desktop pixels
// (the first output's): it asks for its size in the compositor's units and shows its buffers at
// that size through a viewport, so it has the same size on the screen at any scale.

#include "platform/backends/wayland/WaylandWindow.h"

#include <string>

struct wl_array;
struct xdg_surface;
struct xdg_toplevel;

namespace ondessa::platform::wayland {

class WaylandToplevel final : public WaylandWindow {
public:
    WaylandToplevel(WaylandConnection& connection, WindowHandle handle, WindowKind kind, graphics::Rect bounds, EventPoster post,
        std::string title, std::string applicationId);
    ~WaylandToplevel() override;

    // The toplevel it belongs to (shown before it); null for none.
    void setParent(WaylandToplevel* parent) { m_parent = parent; }
    void forgetParent(const WaylandToplevel* parent);
    xdg_toplevel* toplevel() const { return m_toplevel; }
    // Desktop pixels per unit of the compositor's layout, from the next show on.
    void setPixelsPerUnit(double pixelsPerUnit) { m_pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 1; }
    graphics::Point windowPoint(double x, double y) const override;

protected:
    void createRole(wl_surface* surface) override;
    void destroyRole() override;

private:
    static void surfaceConfigure(void*, xdg_surface*, std::uint32_t);
    static void toplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) { }
    static void toplevelClose(void*, xdg_toplevel*);
    static void configureBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) { }
    static void capabilities(void*, xdg_toplevel*, wl_array*) { }

    std::string m_title;
    std::string m_applicationId;
    WaylandToplevel* m_parent = nullptr;
    double m_pixelsPerUnit = 1;
    xdg_surface* m_xdgSurface = nullptr;
    xdg_toplevel* m_toplevel = nullptr;
};

} // namespace ondessa::platform::wayland
