#pragma once
// The backend for Wayland compositors of the wlroots family (sway and kin) and KWin. The saver's
// window and the covers are layer-shell OVERLAY surfaces, one on each output, showing the outputs
// as screencopy (KWin: its ScreenShot2 service) read them before anything of ours mapped; the
// saver ends when another program takes its keyboard; dialogs are xdg-shell toplevels. Input
// comes from the seat, a frame's wait ends at the compositor's frame callback nearest the refresh
// the runtime asked for (or sleeps until it, at the output's mode's rate). Desktop pixels are
// the compositor's logical layout in the first output's pixels (WaylandOutputs), so twips per
// pixel follow the first output's scale, whole or fractional. One saver runs per session (a
// lock beside the compositor's socket). A compositor lost while the program runs ends it with a
// DisplayFailure.
//
// Implementation files, one per concern: WaylandBackend.cpp (windows, events, time),
// WaylandConnection (display, registry, globals, waits), WaylandOutputs, WaylandSeat (pointer,
// keyboard, cursor), WaylandKeyMap, WaylandWindow with WaylandLayerSurface and WaylandToplevel,
// WaylandShmBuffer, WaylandBackingStore, WaylandScreencopy (KWin's ScreenShot2 through
// WaylandKWinScreenShot where screencopy is missing), WaylandInstanceGuard.

#include "platform/backends/wayland/WaylandConnection.h"
#include "platform/backends/wayland/WaylandInstanceGuard.h"
#include "platform/backends/wayland/WaylandKWinScreenShot.h"
#include "platform/backends/wayland/WaylandOutputs.h"
#include "platform/backends/wayland/WaylandScreencopy.h"
#include "platform/backends/wayland/WaylandSeat.h"
#include "platform/backends/wayland/WaylandWindow.h"
#include "platform/backends/wayland/WaylandWindowSystem.h"
#include "platform/core/IdlePolls.h"

#include <deque>
#include <map>

namespace ondessa::platform::wayland {

class WaylandBackend final : public WaylandWindowSystem, private WaylandSeat::Sink {
public:
    static Result<std::unique_ptr<WaylandBackend>> open(const char* socketName, const ProgramIdentity& identity);
    ~WaylandBackend() override;

    ScreenMetrics screenMetrics() const override;
    std::vector<Monitor> monitors() const override;
    bool captureScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at) override;

    WindowHandle createWindow(const WindowDescription& description) override;
    void destroyWindow(WindowHandle window) override;
    void setWindowBounds(WindowHandle window, graphics::Rect bounds) override;
    void showWindow(WindowHandle window) override;
    void hideWindow(WindowHandle window) override;
    std::unique_ptr<WindowBackingStore> createBackingStore(WindowHandle window, graphics::Size size, graphics::Pixel fill) override;
    std::function<graphics::Surface()> keepCopy(const graphics::Surface& pixels) override;
    std::optional<int> showMessageBox(WindowHandle owner, std::string_view prompt, std::string_view title) override;

    std::optional<Event> pollEvent() override;
    void waitForEvents(TimePoint deadline) override;
    // The output the saver's window shows on (the first output before it shows).
    std::chrono::nanoseconds refreshPeriod() const override;
    TimePoint waitForRefresh(TimePoint due) override;
    TimePoint now() const override;

    void setCursorVisible(bool visible) override;
    bool fullScreenWindowGiven() const override { return false; } // layer surfaces are always our own

    InstanceGuard& instanceGuard() override { return m_instanceGuard; }

    // A backing store's flush.
    void present(WindowHandle window, const graphics::Surface& pixels, std::span<const graphics::Rect> dirty);

private:
    WaylandBackend(std::unique_ptr<WaylandConnection> connection, const ProgramIdentity& identity);

    // WaylandSeat::Sink
    WindowHandle windowOf(wl_surface* surface) const override;
    graphics::Point windowPoint(WindowHandle window, double x, double y) const override;
    bool hidesCursor(WindowHandle window) const override;
    void keyboardTaken(WindowHandle window) override;
    void post(Event event) override;

    WaylandWindow* find(WindowHandle window) const;
    // What the compositor lacks for a window of `kind`, as protocol names; empty when nothing.
    std::string missingFor(WindowKind kind);
    // Copies `from` (the output's desktop pixels) of `output`, whose size in desktop pixels is
    // `desktop`, into `target` at `at` through screencopy where the compositor offers it, else
    // through KWin's screenshot service; a refusal of the latter is a DisplayFailure saying what
    // to install.
    bool captureOutput(const WaylandOutputs::Output& output, graphics::Size desktop, graphics::Rect from,
        graphics::Surface& target, graphics::Point at);
    // Where outputs draw the pointer into their pixels (software cursors), a capture would
    // keep it: the saver's surfaces map transparent first, so it leaves them before the read.
    void clearPointerFromOutputs();
    void waitForFrames();
    // A queued event as it still applies: a layer surface closed because its output went is no
    // news (a cover is dropped, the saver moves with the monitors' change).
    bool stillApplies(const Event& event);
    void forgetGoneOutputs();
    // The saver's surface lost the keyboard (keyboardTaken) to another program: the window
    // closed, which ends the program; nothing otherwise.
    std::optional<Event> keyboardTakenEvent();

    std::unique_ptr<WaylandConnection> m_connection;
    WaylandOutputs m_outputs;
    WaylandSeat m_seat;
    WaylandScreencopy m_screencopy;
    WaylandKWinScreenShot m_kwinScreenShot;
    WaylandInstanceGuard m_instanceGuard;
    ProgramIdentity m_identity;

    std::map<WindowHandle, std::unique_ptr<WaylandWindow>> m_windows;
    WindowHandle m_nextHandle = 1;
    std::deque<Event> m_events;
    bool m_lossReported = false;
    bool m_cursorVisible = true;
    WindowHandle m_keyboardTakenFrom = kNoWindow; // a leave not yet judged
    IdlePolls m_idlePolls; // which empty polls read the connection
};

} // namespace ondessa::platform::wayland
