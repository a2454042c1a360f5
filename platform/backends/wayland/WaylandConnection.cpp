/*
 * Connects to a Wayland display, binds the compositor's globals and reads events without waiting
 * past a limit. connect() comes first, then start(), whose registry listener fills m_globals and
 * hands outputs and seats to the two objects given to it; both are kept as plain pointers, so they
 * must live as long as events are dispatched. dispatch() does one step of reading and handling,
 * dispatchUntil() repeats it until a condition holds, and roundtrip() is such a wait for a sync
 * answer. A failed flush, read or dispatch sets m_lost, after which waits end at once and
 * lossReason() supplies the text.
 */
#include "platform/backends/wayland/WaylandConnection.h"

#include "platform/backends/wayland/WaylandOutputs.h"
#include "platform/backends/wayland/WaylandSeat.h"

#include <fractional-scale-v1-client-protocol.h>
#include <viewporter-client-protocol.h>
#include <wayland-client.h>
#include <wlr-layer-shell-unstable-v1-client-protocol.h>
#include <wlr-screencopy-unstable-v1-client-protocol.h>
#include <xdg-output-unstable-v1-client-protocol.h>
#include <xdg-shell-client-protocol.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <poll.h>

namespace ondessa::platform::wayland {

namespace {

// Binds at the lower of the two versions, since asking for more than was offered is a protocol
// error: offered 6 and wanted 4 gives 4, offered 3 gives 3. Proxy must match the interface, as the
// cast is unchecked.
template<typename Proxy>
Proxy* bindGlobal(wl_registry* registry, std::uint32_t name, const wl_interface* interface, std::uint32_t offered, std::uint32_t wanted)
{
    return static_cast<Proxy*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

// The serial goes back unchanged; a client that leaves pings unanswered may be treated as hung.
// This runs only while events are dispatched.
void pinged(void*, xdg_wm_base* windowManager, std::uint32_t serial)
{
    xdg_wm_base_pong(windowManager, serial);
}

const xdg_wm_base_listener kWindowManagerListener = { .ping = pinged };

// libwayland's own messages (a protocol error's text) are kept for the one line the program
// prints, not written to stderr beside it.
std::string& lastLibraryMessage()
{
    // The log handler receives no user data, so the text lives in a static shared by the whole
    // process, and a newer message replaces the older.
    static std::string message;
    return message;
}

void keepLibraryMessage(const char* format, va_list arguments)
{
    // Longer messages are cut to 511 characters and the terminator.
    char text[512] = {};
    std::vsnprintf(text, sizeof text, format, arguments);
    std::string& kept = lastLibraryMessage();
    kept = text;
    while (!kept.empty() && (kept.back() == '\n' || kept.back() == ' '))
        kept.pop_back();
}

} // namespace

Result<std::unique_ptr<WaylandConnection>> WaylandConnection::connect(const char* socketName)
{
    const char* name = socketName ? socketName : std::getenv("WAYLAND_DISPLAY");
    const std::string label = name && *name ? name : "wayland-0";
    // A socket named relative to the runtime folder cannot be found without one (and libwayland
    // would print its own complaint).
    const char* runtimeFolder = std::getenv("XDG_RUNTIME_DIR");
    // The label is never empty here, so front() is defined. An absolute path needs no runtime
    // folder and skips this test.
    if (label.front() != '/' && (!runtimeFolder || !*runtimeFolder))
        return Error { "cannot connect to the Wayland display '" + label + "': XDG_RUNTIME_DIR is not set" };
    // Set before connecting, so that complaints from the attempt itself are kept too.
    wl_log_set_handler_client(&keepLibraryMessage);
    wl_display* display = wl_display_connect(socketName);
    if (!display)
        return Error { "cannot connect to the Wayland display '" + label + "'" };
    return std::unique_ptr<WaylandConnection>(new WaylandConnection(display, label));
}

WaylandConnection::WaylandConnection(wl_display* display, std::string socketName)
    : m_display(display)
    , m_socketName(std::move(socketName))
{
}

// Proxies go before the display they belong to. WaylandBackend declares its connection as the
// first member, so it is destroyed last, after the objects made from these globals.
WaylandConnection::~WaylandConnection()
{
    if (m_globals.fractionalScale)
        wp_fractional_scale_manager_v1_destroy(m_globals.fractionalScale);
    if (m_globals.viewporter)
        wp_viewporter_destroy(m_globals.viewporter);
    if (m_globals.screencopy)
        zwlr_screencopy_manager_v1_destroy(m_globals.screencopy);
    if (m_globals.layerShell)
        zwlr_layer_shell_v1_destroy(m_globals.layerShell);
    if (m_globals.windowManager)
        xdg_wm_base_destroy(m_globals.windowManager);
    if (m_globals.shm)
        wl_shm_destroy(m_globals.shm);
    if (m_globals.compositor)
        wl_compositor_destroy(m_globals.compositor);
    if (m_registry)
        wl_registry_destroy(m_registry);
    wl_display_disconnect(m_display);
}

bool WaylandConnection::start(WaylandOutputs& outputs, WaylandSeat& seat, std::string& error)
{
    // Both pointers must be set before the first round trip, because announced() uses them from
    // inside it.
    m_outputs = &outputs;
    m_seat = &seat;
    m_registry = wl_display_get_registry(m_display);
    static const wl_registry_listener listener = { .global = &WaylandConnection::announced,
        .global_remove = &WaylandConnection::removed };
    wl_registry_add_listener(m_registry, &listener, this);
    // The first round trip brings the globals, the second what the outputs and the seat say
    // of themselves.
    if (!roundtrip() || !roundtrip()) {
        error = m_lost ? lossReason()
                       : "the Wayland display '" + m_socketName + "' did not answer within "
                + std::to_string(std::chrono::seconds(kAnswerLimit).count()) + " seconds";
        return false;
    }
    // Only these two globals are required of every compositor; shells and capture are checked when
    // a window of a given kind is created.
    if (!m_globals.compositor || !m_globals.shm) {
        error = "the Wayland compositor offers no wl_compositor or wl_shm";
        return false;
    }
    return true;
}

// Runs for globals present at the start and for those that appear later. For the single globals
// the first one bound stays and repeats are ignored, while each output and seat is passed on.
void WaylandConnection::announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    auto& self = *static_cast<WaylandConnection*>(data);
    Globals& globals = self.m_globals;
    const std::string_view kind(interface);
    if (kind == wl_compositor_interface.name && !globals.compositor) {
        globals.compositor = bindGlobal<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
    } else if (kind == wl_shm_interface.name && !globals.shm) {
        globals.shm = bindGlobal<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (kind == xdg_wm_base_interface.name && !globals.windowManager) {
        globals.windowManager = bindGlobal<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 1);
        xdg_wm_base_add_listener(globals.windowManager, &kWindowManagerListener, nullptr);
    } else if (kind == zwlr_layer_shell_v1_interface.name && !globals.layerShell) {
        globals.layerShell = bindGlobal<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, 4);
    } else if (kind == zwlr_screencopy_manager_v1_interface.name && !globals.screencopy) {
        globals.screencopy
            = bindGlobal<zwlr_screencopy_manager_v1>(registry, name, &zwlr_screencopy_manager_v1_interface, version, 3);
    } else if (kind == wp_viewporter_interface.name && !globals.viewporter) {
        globals.viewporter = bindGlobal<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
    } else if (kind == wp_fractional_scale_manager_v1_interface.name && !globals.fractionalScale) {
        globals.fractionalScale = bindGlobal<wp_fractional_scale_manager_v1>(registry, name,
            &wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (kind == zxdg_output_manager_v1_interface.name && !self.m_layoutBound) {
        // Version 1 is enough: its own "done" is never waited for, wl_output's is.
        self.m_layoutBound = true;
        // The manager is not stored in m_globals, so the flag alone keeps a second one from being
        // bound.
        self.m_outputs->useLayout(
            bindGlobal<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version, 1));
    } else if (kind == wl_output_interface.name) {
        self.m_outputs->add(registry, name, version);
    } else if (kind == wl_seat_interface.name) {
        self.m_seat->bind(registry, name, version);
    }
}

void WaylandConnection::removed(void* data, wl_registry*, std::uint32_t name)
{
    auto& self = *static_cast<WaylandConnection*>(data);
    // The registry gives only the number, not the kind of object, so both are told and each has to
    // ignore a number it does not know.
    self.m_outputs->remove(name);
    self.m_seat->remove(name);
}

bool WaylandConnection::roundtrip(Clock::duration limit)
{
    if (m_lost)
        return false;
    // wl_display_roundtrip would wait for ever: the answer is a sync callback, waited for as
    // long as `limit` allows.
    static const wl_callback_listener listener = { .done = [](void* data, wl_callback*, std::uint32_t) {
        *static_cast<bool*>(data) = true;
    } };
    // The listener writes to this local through a pointer, so the callback must be destroyed
    // before the function returns, answered or not.
    bool answered = false;
    wl_callback* callback = wl_display_sync(m_display);
    wl_callback_add_listener(callback, &listener, &answered);
    dispatchUntil([&answered] { return answered; }, limit);
    wl_callback_destroy(callback); // an answer that comes later finds no listener
    return answered;
}

std::string WaylandConnection::lossReason() const
{
    if (!m_lost)
        return {};
    const wl_interface* interface = nullptr;
    std::uint32_t object = 0;
    const int error = wl_display_get_error(m_display);
    // EPROTO marks a protocol error, for which the library's kept text is preferred; without one
    // the line falls back to the form "xdg_wm_base error 3".
    if (error == EPROTO) {
        const std::uint32_t code = wl_display_get_protocol_error(m_display, &interface, &object);
        const std::string& text = lastLibraryMessage();
        return "the Wayland compositor ended the connection with a protocol error: "
            + (text.empty() ? std::string(interface ? interface->name : "unknown") + " error " + std::to_string(code) : text);
    }
    return "lost the connection to the Wayland display '" + m_socketName + "'"
        + (error ? std::string(": ") + std::strerror(error) : std::string());
}

// False means the connection is lost; true may also mean that the time ran out with nothing read.
bool WaylandConnection::dispatch(TimePoint deadline)
{
    if (m_lost)
        return false;
    // Events already read go first; otherwise read, waiting at most until the deadline.
    if (wl_display_prepare_read(m_display) != 0) {
        // Returns without polling, so the caller can test its condition again before it sleeps.
        if (wl_display_dispatch_pending(m_display) < 0)
            return !(m_lost = true);
        return true;
    }
    // Requests must leave before the wait, or the compositor could not answer them. EAGAIN means
    // the socket is full for now, and the rest stays buffered for a later flush.
    if (wl_display_flush(m_display) < 0 && errno != EAGAIN) {
        // Each successful prepare_read needs a read or a cancel, or other reading threads would
        // block.
        wl_display_cancel_read(m_display);
        return !(m_lost = true);
    }
    // Rounded up: 0.3 ms left becomes 1 ms, where 0 would make the caller spin until the deadline.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    // A passed deadline gives 0, 90 seconds gives 60000 so that the caller has to loop, and
    // TimePoint::max() waits without limit.
    const int timeout = deadline == TimePoint::max() ? -1 : int(std::clamp<long long>(wait.count(), 0, 60'000));
    pollfd socket { wl_display_get_fd(m_display), POLLIN, 0 };
    const int ready = poll(&socket, 1, timeout);
    if (ready > 0) {
        if (wl_display_read_events(m_display) < 0)
            return !(m_lost = true);
    } else {
        wl_display_cancel_read(m_display);
    }
    // Reading only queues the events; the listeners run here.
    if (wl_display_dispatch_pending(m_display) < 0)
        m_lost = true;
    return !m_lost;
}

bool WaylandConnection::dispatchUntil(const std::function<bool()>& done, Clock::duration limit)
{
    const TimePoint deadline = Clock::now() + limit;
    while (!done() && !m_lost && Clock::now() < deadline)
        dispatch(deadline);
    // Asked once more, so a condition met by the last dispatch counts even when the deadline has
    // passed.
    return done();
}

} // namespace ondessa::platform::wayland
