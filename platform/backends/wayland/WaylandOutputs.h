#pragma once
// The compositor's outputs as monitors. Wayland names no primary output: the first one the
// compositor announced is the program's screen. Each output is placed in the compositor's
// logical layout (xdg-output's logical position and size: wlroots reports 0, 0 in wl_output's
// own geometry), and the desktop is that layout in the first output's pixels
// (WaylandOutputGeometry), at the density the first output had when the program started. An output announced or removed while the program runs is reported
// through the change handler once its description is complete.

#include "platform/backend/WindowSystem.h"
#include "platform/backends/wayland/WaylandOutputGeometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_output;
struct wl_registry;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace ondessa::platform::wayland {

class WaylandOutputs {
public:
    struct Output {
        std::uint32_t name = 0; // the registry's
        wl_output* proxy = nullptr;
        zxdg_output_v1* layout = nullptr; // where xdg-output is offered
        graphics::Point position; // the compositor's layout
        bool positionFromLayout = false;
        graphics::Size logicalSize; // xdg-output's; empty without it
        graphics::Size pixels; // the current mode, as the framebuffer has it (not turned)
        int refreshMilliHertz = 0; // the current mode's; 0 where the compositor does not say
        int transform = 0;
        int scale = 1;
        std::string connector; // wl_output's name ("DP-1"; version 4 on), which KWin's screenshots take
        std::uint32_t version = 0; // as bound
        bool described = false; // its first "done" came
    };

    WaylandOutputs() = default;
    ~WaylandOutputs();
    WaylandOutputs(const WaylandOutputs&) = delete;
    WaylandOutputs& operator=(const WaylandOutputs&) = delete;

    // Called after the start-up outputs are known, whenever the monitors change.
    void onChange(std::function<void()> handler) { m_changed = std::move(handler); }

    void add(wl_registry* registry, std::uint32_t name, std::uint32_t version);
    // The outputs' places come from here from now on, for those known and those to come.
    void useLayout(zxdg_output_manager_v1* manager);
    void remove(std::uint32_t name);

    // Every described output, the first announced first; never empty once one is described.
    std::vector<Monitor> monitors() const;
    const Output* primary() const;
    // Where the program's screen lies in coordinates that stay put while outputs come and go
    // (ScreenMetrics::origin): the first output's desktop pixels, moved by where the next one
    // lay each time the first goes. Wayland names no such coordinates, and the compositor may
    // lay the outputs left out again, so they are kept here.
    graphics::Point origin() const { return m_origin; }
    // The output whose desktop bounds are `bounds`, else the one holding most of them.
    const Output* showing(graphics::Rect bounds) const;
    const Output* find(wl_output* proxy) const;
    bool contains(const Output* output) const;
    graphics::Rect desktopBounds(const Output& output) const;
    // Desktop pixels per unit of the compositor's layout: the first output's (1 before there is
    // one), or those held.
    double desktopPixelsPerUnit() const;
    // From now on the desktop keeps the pixels per unit the first output has now, whichever
    // output is first later: what the covers hold stays in the same pixels when the first output
    // goes and the next has another scale, so the saver moves onto its cover's pixels as they are.
    void holdDensity();
    // Its rectangle in the compositor's layout: xdg-output's, else its pixels over its scale.
    static graphics::Rect logicalBounds(const Output& output);
    // Its own pixels as it shows them (the mode turned as the output is).
    static graphics::Size shownPixels(const Output& output);

private:
    static void geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
        const char*, const char*, std::int32_t);
    static void mode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t);
    static void done(void*, wl_output*);
    static void scale(void*, wl_output*, std::int32_t);
    static void name(void*, wl_output*, const char*);
    static void description(void*, wl_output*, const char*) { }

    static void layoutPosition(void*, zxdg_output_v1*, std::int32_t, std::int32_t);
    static void layoutSize(void*, zxdg_output_v1*, std::int32_t, std::int32_t);
    static void layoutDone(void*, zxdg_output_v1*);
    static void layoutName(void*, zxdg_output_v1*, const char*) { }
    static void layoutDescription(void*, zxdg_output_v1*, const char*) { }
    void followLayout(Output& output);
    static void destroy(Output& output);

    zxdg_output_manager_v1* m_layout = nullptr;
    std::vector<std::unique_ptr<Output>> m_outputs; // in the order announced
    std::function<void()> m_changed;
    graphics::Point m_origin;
    std::optional<WaylandOutputGeometry::PixelsPerUnit> m_heldDensity;
    WaylandOutputGeometry::PixelsPerUnit density() const;
};

} // namespace ondessa::platform::wayland
