#pragma once
// The connection to the compositor: the display, its registry and the globals the backend binds
// (compositor, shm, xdg-shell, layer-shell, screencopy, viewporter and fractional scales where
// offered), and the waits that read and handle what
// the compositor sends. Outputs and seats are handed on as they are announced, at start-up and
// later.

#include "platform/backend/WindowSystem.h"
#include "platform/core/Result.h"

#include <functional>
#include <memory>
#include <string>

struct wl_compositor;
struct wl_display;
struct wl_registry;
struct wl_shm;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zwlr_screencopy_manager_v1;
struct wp_viewporter;
struct wp_fractional_scale_manager_v1;

namespace ondessa::platform::wayland {

class WaylandOutputs;
class WaylandSeat;

class WaylandConnection {
public:
    struct Globals {
        wl_compositor* compositor = nullptr;
        wl_shm* shm = nullptr;
        xdg_wm_base* windowManager = nullptr;
        zwlr_layer_shell_v1* layerShell = nullptr;
        zwlr_screencopy_manager_v1* screencopy = nullptr;
        wp_viewporter* viewporter = nullptr; // buffers of any size shown at a surface's size
        wp_fractional_scale_manager_v1* fractionalScale = nullptr;
    };

    // Connects to `socketName` ($WAYLAND_DISPLAY when null); on failure the error says why,
    // without the program's name.
    static Result<std::unique_ptr<WaylandConnection>> connect(const char* socketName);
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    // How long the compositor may take to answer a round trip: a socket that accepts and never
    // answers must not hang the program.
    static constexpr auto kAnswerLimit = std::chrono::seconds(3);

    // Binds the globals and learns the outputs; false (with `error`) where the compositor lacks
    // what every window needs (wl_compositor, wl_shm), or does not answer in time.
    bool start(WaylandOutputs& outputs, WaylandSeat& seat, std::string& error);

    wl_display* display() const { return m_display; }
    const Globals& globals() const { return m_globals; }
    // The socket as named when connecting ("wayland-1", or a path).
    const std::string& socketName() const { return m_socketName; }

    // Sends what is queued and handles what the compositor sent, waiting until `deadline` at most
    // for something to arrive. False once the connection is lost.
    bool dispatch(TimePoint deadline);
    // Dispatches until `done` answers yes, `limit` has passed or the connection is lost; returns
    // `done()`.
    bool dispatchUntil(const std::function<bool()>& done, Clock::duration limit);
    // Returns once the compositor has handled every request sent so far; false once the
    // connection is lost or no answer came within `limit`.
    bool roundtrip(Clock::duration limit = kAnswerLimit);
    bool lost() const { return m_lost; }
    // Why the connection was lost, in one line without the program's name; empty while it is not.
    std::string lossReason() const;

private:
    explicit WaylandConnection(wl_display* display, std::string socketName);
    static void announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
    static void removed(void* data, wl_registry* registry, std::uint32_t name);

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    std::string m_socketName;
    Globals m_globals;
    WaylandOutputs* m_outputs = nullptr;
    WaylandSeat* m_seat = nullptr;
    bool m_layoutBound = false; // xdg-output, whose manager the outputs own
    bool m_lost = false;
};

} // namespace ondessa::platform::wayland
