#include "platform/backends/wayland/WaylandBackend.h"

#include "platform/backend/DisplayFailure.h"
#include "platform/backends/wayland/WaylandBackingStore.h"
#include "platform/backends/wayland/WaylandLayerSurface.h"
#include "platform/backends/wayland/WaylandToplevel.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <utility>

namespace ondessa::platform::wayland {

namespace {

// A hidden or switched-off output sends no frame callbacks: a frame waits this long at most.
constexpr auto kFrameLimit = std::chrono::milliseconds(100);

std::string runtimeDirectory()
{
    const char* directory = std::getenv("XDG_RUNTIME_DIR");
    return directory ? directory : "";
}

} // namespace

Result<std::unique_ptr<WaylandWindowSystem>> WaylandWindowSystem::open(const char* socketName, const ProgramIdentity& identity)
{
    auto opened = WaylandBackend::open(socketName, identity);
    if (!opened)
        return opened.error();
    return std::unique_ptr<WaylandWindowSystem>(std::move(opened).value());
}

Result<std::unique_ptr<WaylandBackend>> WaylandBackend::open(const char* socketName, const ProgramIdentity& identity)
{
    auto connected = WaylandConnection::connect(socketName);
    if (!connected)
        return Error { identity.name + ": " + connected.error().message };
    std::unique_ptr<WaylandBackend> backend(new WaylandBackend(std::move(connected).value(), identity));
    std::string error;
    if (!backend->m_connection->start(backend->m_outputs, backend->m_seat, error))
        return Error { identity.name + ": " + error };
    if (backend->m_outputs.monitors().empty())
        return Error { identity.name + ": the Wayland compositor reports no output" };
    backend->m_outputs.holdDensity();
    backend->m_outputs.onChange([self = backend.get()] {
        self->forgetGoneOutputs();
        self->post(DisplayChangedEvent {});
    });
    return backend;
}

WaylandBackend::WaylandBackend(std::unique_ptr<WaylandConnection> connection, const ProgramIdentity& identity)
    : m_connection(std::move(connection))
    , m_seat(*this)
    , m_screencopy(*m_connection)
    , m_instanceGuard(runtimeDirectory(), m_connection->socketName(), identity.instanceName, identity.name)
    , m_identity(identity)
{
}

WaylandBackend::~WaylandBackend()
{
    m_windows.clear();
    wl_display_flush(m_connection->display());
}

ScreenMetrics WaylandBackend::screenMetrics() const
{
    const WaylandOutputs::Output* primary = m_outputs.primary();
    if (!primary)
        return {};
    const graphics::Rect bounds = m_outputs.desktopBounds(*primary);
    // The first output's pixels per logical unit, its fractional scale included.
    const graphics::Rect logical = WaylandOutputs::logicalBounds(*primary);
    const float dotsPerInchX = logical.width > 0 ? 96.0f * float(bounds.width) / float(logical.width) : 96.0f;
    const float dotsPerInchY = logical.height > 0 ? 96.0f * float(bounds.height) / float(logical.height) : 96.0f;
    return { { bounds.width, bounds.height }, dotsPerInchX, dotsPerInchY, m_outputs.origin() };
}

std::vector<Monitor> WaylandBackend::monitors() const
{
    std::vector<Monitor> all = m_outputs.monitors();
    if (all.empty()) // every output gone for now: the program's screen keeps a size
        all.push_back({ { 0, 0, 1, 1 }, 0 });
    return all;
}

bool WaylandBackend::captureScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at)
{
    if (!m_connection->globals().screencopy && !m_kwinScreenShot.offered())
        return false;
    clearPointerFromOutputs();
    bool capturedAll = true;
    bool capturedAny = false;
    for (const Monitor& monitor : m_outputs.monitors()) {
        const graphics::Rect part = monitor.bounds.intersected(area);
        if (part.isEmpty())
            continue;
        const WaylandOutputs::Output* output = m_outputs.showing(monitor.bounds);
        const graphics::Rect from { part.x - monitor.bounds.x, part.y - monitor.bounds.y, part.width, part.height };
        const graphics::Point to { at.x + part.x - area.x, at.y + part.y - area.y };
        const bool captured = output && captureOutput(*output, { monitor.bounds.width, monitor.bounds.height }, from, target, to);
        capturedAll = capturedAll && captured;
        capturedAny = capturedAny || captured;
    }
    return capturedAny && capturedAll;
}

bool WaylandBackend::captureOutput(const WaylandOutputs::Output& output, graphics::Size desktop, graphics::Rect from,
    graphics::Surface& target, graphics::Point at)
{
    if (m_connection->globals().screencopy)
        return m_screencopy.capture(output.proxy, { output.transform, desktop }, from, target, at);
    const WaylandKWinScreenShot::Outcome outcome = m_kwinScreenShot.capture(output.connector, desktop, from, target, at);
    if (outcome == WaylandKWinScreenShot::Outcome::Refused)
        throw DisplayFailure(m_identity.name + ": " + m_kwinScreenShot.refusal());
    return outcome == WaylandKWinScreenShot::Outcome::Captured;
}

void WaylandBackend::clearPointerFromOutputs()
{
    if (m_cursorVisible)
        return;
    std::vector<WaylandWindow*> veiled;
    for (const auto& [handle, window] : m_windows) {
        if (window->shown() || !dynamic_cast<WaylandLayerSurface*>(window.get()))
            continue;
        showWindow(handle);
        window->veil();
        veiled.push_back(window.get());
    }
    if (veiled.empty())
        return;
    // Mapping them moves the pointer into one as the compositor takes the commit, so after a
    // round trip its image is gone; the next frame is drawn without it.
    m_connection->roundtrip();
    for (WaylandWindow* window : veiled)
        window->requestFrame();
    waitForFrames();
}

void WaylandBackend::waitForFrames()
{
    m_connection->dispatchUntil(
        [this] {
            for (const auto& [handle, window] : m_windows)
                if (window->shown() && window->framePending())
                    return false;
            return true;
        },
        kFrameLimit);
}

std::string WaylandBackend::missingFor(WindowKind kind)
{
    const WaylandConnection::Globals& globals = m_connection->globals();
    std::string missing;
    const auto lacks = [&missing](const char* what) { missing += (missing.empty() ? "" : " and ") + std::string(what); };
    if (kind == WindowKind::FullScreen || kind == WindowKind::Cover) {
        if (!globals.layerShell)
            lacks("layer-shell (zwlr_layer_shell_v1)");
        if (kind == WindowKind::FullScreen && !globals.screencopy && !m_kwinScreenShot.offered())
            lacks("screencopy (zwlr_screencopy_manager_v1)");
    } else if (!globals.windowManager) {
        lacks("xdg-shell (xdg_wm_base)");
    }
    return missing;
}

WindowHandle WaylandBackend::createWindow(const WindowDescription& description)
{
    if (const std::string missing = missingFor(description.kind); !missing.empty()) {
        const char* what = description.kind == WindowKind::FullScreen ? "the screen saver" : "its windows";
        throw DisplayFailure(m_identity.name + ": the Wayland compositor offers no " + missing + ", which " + what + " needs");
    }
    const WindowHandle handle = m_nextHandle++;
    auto poster = [this](Event event) { post(std::move(event)); };
    std::unique_ptr<WaylandWindow> window;
    if (description.kind == WindowKind::FullScreen || description.kind == WindowKind::Cover)
        window = std::make_unique<WaylandLayerSurface>(*m_connection, handle, description.kind, description.bounds, poster,
            m_identity.name);
    else
        window = std::make_unique<WaylandToplevel>(*m_connection, handle, description.kind, description.bounds, poster,
            description.title, m_identity.name);
    m_windows.emplace(handle, std::move(window));
    return handle;
}

void WaylandBackend::destroyWindow(WindowHandle handle)
{
    const auto found = m_windows.find(handle);
    if (found == m_windows.end())
        return;
    if (auto* gone = dynamic_cast<WaylandToplevel*>(found->second.get()))
        for (auto& [other, window] : m_windows)
            if (auto* toplevel = dynamic_cast<WaylandToplevel*>(window.get()))
                toplevel->forgetParent(gone);
    m_windows.erase(found);
    wl_display_flush(m_connection->display());
}

void WaylandBackend::setWindowBounds(WindowHandle handle, graphics::Rect bounds)
{
    WaylandWindow* window = find(handle);
    if (!window)
        return;
    window->setBounds(bounds);
    auto* layer = dynamic_cast<WaylandLayerSurface*>(window);
    // Its output's mode or turn changed: its buffers take the output's new pixels.
    if (const WaylandOutputs::Output* output = layer ? m_outputs.find(layer->output()) : nullptr)
        layer->placeOn(output->proxy, output->scale, WaylandOutputs::shownPixels(*output));
    // The first output went (or another came first): the saver moves to the program's new screen,
    // as a layer surface cannot change outputs. The compositor may have closed it already.
    const WaylandOutputs::Output* primary = m_outputs.primary();
    if (layer && layer->kind() == WindowKind::FullScreen && primary && (layer->shown() || layer->closedByCompositor())
        && layer->output() != primary->proxy) {
        layer->hide();
        showWindow(handle);
    }
}

void WaylandBackend::showWindow(WindowHandle handle)
{
    WaylandWindow* window = find(handle);
    if (!window || window->shown())
        return;
    if (auto* layer = dynamic_cast<WaylandLayerSurface*>(window)) {
        // The saver's window shows on the program's screen, a cover on its own monitor.
        const WaylandOutputs::Output* output
            = window->kind() == WindowKind::FullScreen ? m_outputs.primary() : m_outputs.showing(window->bounds());
        if (!output)
            return;
        layer->placeOn(output->proxy, output->scale, WaylandOutputs::shownPixels(*output));
    } else if (auto* toplevel = dynamic_cast<WaylandToplevel*>(window); toplevel && window->kind() == WindowKind::MessageDialog) {
        // A message box belongs to the dialog shown last.
        WaylandToplevel* parent = nullptr;
        for (auto& [other, candidate] : m_windows)
            if (auto* shown = dynamic_cast<WaylandToplevel*>(candidate.get()); shown && shown != toplevel && shown->shown())
                parent = shown;
        toplevel->setParent(parent);
    }
    if (auto* toplevel = dynamic_cast<WaylandToplevel*>(window))
        toplevel->setPixelsPerUnit(m_outputs.desktopPixelsPerUnit());
    window->show();
}

void WaylandBackend::hideWindow(WindowHandle handle)
{
    if (WaylandWindow* window = find(handle))
        window->hide();
    wl_display_flush(m_connection->display());
}

std::unique_ptr<WindowBackingStore> WaylandBackend::createBackingStore(WindowHandle window, graphics::Size size, graphics::Pixel fill)
{
    return std::make_unique<WaylandBackingStore>(*this, window, size, fill);
}

void WaylandBackend::present(WindowHandle handle, const graphics::Surface& pixels, std::span<const graphics::Rect> dirty)
{
    if (WaylandWindow* window = find(handle))
        window->present(pixels, dirty);
}

std::function<graphics::Surface()> WaylandBackend::keepCopy(const graphics::Surface&)
{
    return {}; // the compositor keeps nothing for us: the runtime keeps its own copy
}

std::optional<int> WaylandBackend::showMessageBox(WindowHandle, std::string_view, std::string_view)
{
    return std::nullopt; // Wayland has no message box: the runtime draws its own
}

WaylandWindow* WaylandBackend::find(WindowHandle handle) const
{
    const auto found = m_windows.find(handle);
    return found == m_windows.end() ? nullptr : found->second.get();
}

WindowHandle WaylandBackend::windowOf(wl_surface* surface) const
{
    for (const auto& [handle, window] : m_windows)
        if (surface && window->surface() == surface)
            return handle;
    return kNoWindow;
}

graphics::Point WaylandBackend::windowPoint(WindowHandle handle, double x, double y) const
{
    const WaylandWindow* window = find(handle);
    return window ? window->windowPoint(x, y) : graphics::Point { int(x), int(y) };
}

bool WaylandBackend::hidesCursor(WindowHandle handle) const
{
    const WaylandWindow* window = find(handle);
    return window && (window->kind() == WindowKind::Cover || !m_cursorVisible);
}

void WaylandBackend::keyboardTaken(WindowHandle handle)
{
    m_keyboardTakenFrom = handle;
}

// The saver holds the keyboard exclusively; a compositor that still hands it to a window mapped
// later (KWin does) would pass the user's keys to a program behind the glass: the saver ends, as
// on Windows when another program takes the foreground. Decided once the events read with the
// leave are handled: a surface closed with its output loses the keyboard too, by no program's doing.
// Returned ahead of the queue, since a queued close is judged as the compositor's (stillApplies).
std::optional<Event> WaylandBackend::keyboardTakenEvent()
{
    const WindowHandle from = std::exchange(m_keyboardTakenFrom, kNoWindow);
    const auto* layer = dynamic_cast<const WaylandLayerSurface*>(find(from));
    if (layer && layer->shown() && layer->kind() == WindowKind::FullScreen && m_outputs.find(layer->output()))
        return WindowDestroyedEvent { from };
    return std::nullopt;
}

void WaylandBackend::post(Event event)
{
    // Outputs announce themselves in several steps: one note of a change is enough.
    if (std::holds_alternative<DisplayChangedEvent>(event) && !m_events.empty()
        && std::holds_alternative<DisplayChangedEvent>(m_events.back()))
        return;
    m_events.push_back(std::move(event));
}

void WaylandBackend::forgetGoneOutputs()
{
    // A proxy's memory may come back as the next output's: no surface is left naming a gone one.
    for (const auto& [handle, window] : m_windows)
        if (auto* layer = dynamic_cast<WaylandLayerSurface*>(window.get()); layer && layer->output() && !m_outputs.find(layer->output()))
            layer->forgetOutput();
}

bool WaylandBackend::stillApplies(const Event& event)
{
    const auto* destroyed = std::get_if<WindowDestroyedEvent>(&event);
    if (!destroyed)
        return true;
    auto* layer = dynamic_cast<WaylandLayerSurface*>(find(destroyed->window));
    if (!layer)
        return true;
    if (!layer->closedByCompositor())
        return false; // shown again since, on another output
    // The compositor closes an output's surfaces as the output goes, and its removal from the
    // registry may come after the closing: a round trip brings it.
    if (layer->output())
        m_connection->roundtrip();
    // Where the output went, the monitors' change drops a cover and moves the saver; where it
    // stays, the compositor refused the surface.
    return layer->output() != nullptr;
}

std::optional<Event> WaylandBackend::pollEvent()
{
    if (m_events.empty() && m_idlePolls.due([this] { return now(); })) {
        m_connection->dispatch(Clock::now());
        if (!m_events.empty())
            m_idlePolls.busy();
    }
    if (std::optional<Event> taken = keyboardTakenEvent())
        return taken;
    while (!m_events.empty()) {
        Event event = std::move(m_events.front());
        m_events.pop_front();
        if (stillApplies(event))
            return event;
    }
    // A lost compositor is a failure, not the user ending the saver: one line and a failure
    // status, as on X11. Said once; any loop still polling after it is ended quietly.
    if (m_connection->lost()) {
        if (!m_lossReported) {
            m_lossReported = true;
            throw DisplayFailure(m_identity.name + ": " + m_connection->lossReason());
        }
        return DisplayLostEvent {};
    }
    return std::nullopt;
}

void WaylandBackend::waitForEvents(TimePoint deadline)
{
    m_idlePolls.busy(); // time passes in the wait
    while (m_events.empty() && m_keyboardTakenFrom == kNoWindow && !m_connection->lost() && Clock::now() < deadline)
        m_connection->dispatch(deadline);
}

std::chrono::nanoseconds WaylandBackend::refreshPeriod() const
{
    const WaylandOutputs::Output* output = m_outputs.primary();
    for (const auto& [handle, window] : m_windows)
        if (const auto* layer = dynamic_cast<const WaylandLayerSurface*>(window.get());
            layer && layer->kind() == WindowKind::FullScreen && m_outputs.find(layer->output()))
            output = m_outputs.find(layer->output());
    if (!output || output->refreshMilliHertz <= 0)
        return std::chrono::nanoseconds(0);
    return std::chrono::nanoseconds(1'000'000'000'000LL / output->refreshMilliHertz);
}

TimePoint WaylandBackend::waitForRefresh(TimePoint due)
{
    m_idlePolls.busy(); // the next poll reads the clock: the connection is due a read after the wait
    const bool framePending = std::any_of(m_windows.begin(), m_windows.end(),
        [](const auto& entry) { return entry.second->shown() && entry.second->framePending(); });
    if (framePending) {
        // The compositor's frame comes at its next refresh; one within half a refresh of `due`
        // (at or after `due` where the rate is unknown) is that refresh. One comes for each
        // commit, so after an early one the rest of the wait is timed.
        waitForFrames();
        if (const TimePoint came = Clock::now(); came >= due - refreshPeriod() / 2)
            return came;
    }
    if (Clock::now() < due)
        std::this_thread::sleep_until(due);
    return Clock::now();
}

// The coarse clock, as on X11: timers and socket reads need no finer one.
TimePoint WaylandBackend::now() const
{
    timespec coarse {};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &coarse);
    return TimePoint(std::chrono::seconds(coarse.tv_sec) + std::chrono::nanoseconds(coarse.tv_nsec));
}

void WaylandBackend::setCursorVisible(bool visible)
{
    m_cursorVisible = visible;
    m_seat.applyCursor();
}

} // namespace ondessa::platform::wayland
