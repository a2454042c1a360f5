#pragma once
// A display that exists only in memory, for tests: a scripted screen size, DPI and desktop
// picture, input injected by the test, a virtual clock that jumps instead of waiting, and records
// of everything the program did to the display (windows, presents, cursor). It is the window
// system half of a platform; HeadlessSystemServices is the other.

#include "platform/backend/WindowSystem.h"
#include "platform/backends/headless/HeadlessInstanceGuard.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ondessa::platform {

struct HeadlessOptions {
    graphics::Size screen { 800, 600 }; // the primary monitor, at the desktop's origin
    std::vector<Monitor> otherMonitors;
    // The primary's top-left in the system's own coordinates, which stay put (ScreenMetrics::origin).
    graphics::Point origin;
    // A pixel may be taller than it is wide: each axis has its own resolution.
    float dotsPerInchX = 96;
    float dotsPerInchY = 96;
    // Its top-left is the top-left of all monitors together; empty: a mid-grey desktop over them.
    graphics::Surface desktop;
    bool captureWorks = true;
    bool anotherInstanceRunning = false;
    bool keepsCopies = false; // holds copies for the program, as a display server can
    bool fullScreenWindowGiven = false; // as when running in a screen-saver daemon's window
    std::chrono::nanoseconds refreshPeriod { 0 }; // the display's refresh; zero: unknown
};

class HeadlessBackend final : public WindowSystem {
public:
    explicit HeadlessBackend(HeadlessOptions options = {});
    ~HeadlessBackend() override;

    // Scripting
    void queueEvent(Event event) { m_queue.push_back(std::move(event)); }
    // Runs `action` when the event queue has been found empty `passes` times, which is once per
    // DoEvents pass: the moment to inject input "in the middle" of something.
    void atPass(std::uint64_t passes, std::function<void(HeadlessBackend&)> action);
    // Runs `observer` at the end of every pass, after any action scheduled for it.
    void onEveryPass(std::function<void(HeadlessBackend&)> observer) { m_passObserver = std::move(observer); }
    std::uint64_t passes() const { return m_passes; }
    void advanceClock(Clock::duration by) { m_now += by; }
    // The display's refresh rate changes, as a monitor switched to another mode.
    void changeRefreshPeriod(std::chrono::nanoseconds period) { m_options.refreshPeriod = period; }
    // The screen changes size or resolution, as a monitor reconfigured; the program hears of it.
    void changeScreen(graphics::Size screen, float dotsPerInch)
    {
        m_options.screen = screen;
        m_options.dotsPerInchX = dotsPerInch;
        m_options.dotsPerInchY = dotsPerInch;
        queueEvent(DisplayChangedEvent {});
    }
    // Monitors beside the primary come and go; the program hears of it.
    void changeOtherMonitors(std::vector<Monitor> others)
    {
        m_options.otherMonitors = std::move(others);
        queueEvent(DisplayChangedEvent {});
    }
    // Another monitor becomes primary, or the primary goes: `primary` is the new one in the
    // system's coordinates, `others` in the desktop pixels that start at its top-left. The
    // desktop picture stays where it was in the system's coordinates.
    void changePrimary(graphics::Rect primary, std::vector<Monitor> others)
    {
        m_options.origin = { primary.x, primary.y };
        m_options.screen = { primary.width, primary.height };
        changeOtherMonitors(std::move(others));
    }

    // Records
    struct WindowRecord {
        WindowDescription description;
        bool visible = false;
        bool destroyed = false;
        graphics::Surface presented; // what the window shows on the "screen"
        int backingStores = 0; // created for it so far
    };
    struct PresentRecord {
        WindowHandle window;
        graphics::Rect area;
    };
    const WindowRecord* window(WindowHandle handle) const;
    WindowHandle lastWindow() const { return m_nextHandle - 1; }
    const std::vector<PresentRecord>& presents() const { return m_presents; }
    const std::vector<bool>& cursorChanges() const { return m_cursorChanges; }
    bool cursorVisible() const { return m_cursorVisible; }
    int framesWaited() const { return int(m_refreshesWaited.size()); }
    // The time each frame's wait ended, in order.
    const std::vector<TimePoint>& refreshesWaited() const { return m_refreshesWaited; }
    int clockReads() const { return m_clockReads; }
    int captures() const { return m_captures; }
    int copiesKept() const { return m_copiesKept; }
    // The desktop with every visible window's presented pixels over it; its top-left is
    // desktopOrigin(), in desktop pixels as they are now.
    graphics::Point desktopOrigin() const { return { m_desktopPlace.x - m_options.origin.x, m_desktopPlace.y - m_options.origin.y }; }
    graphics::Surface screenshot() const;
    // Writes the screenshot as a binary PPM, for looking at while debugging; false on failure.
    bool saveScreenshot(const std::string& path) const;

    // Backend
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
    std::chrono::nanoseconds refreshPeriod() const override { return m_options.refreshPeriod; }
    // Jumps to `due` (stays where it is when `due` has passed).
    TimePoint waitForRefresh(TimePoint due) override;
    TimePoint now() const override
    {
        ++m_clockReads;
        return m_now;
    }
    void setCursorVisible(bool visible) override;
    bool fullScreenWindowGiven() const override { return m_options.fullScreenWindowGiven; }
    InstanceGuard& instanceGuard() override { return m_instanceGuard; }

private:
    friend class HeadlessBackingStore;

    WindowRecord* find(WindowHandle handle);
    // A backing store's flush: `dirty` of `pixels` onto the window's screen pixels, recorded.
    void showPixels(WindowHandle window, const graphics::Surface& pixels, std::span<const graphics::Rect> dirty);
    void finishPass();

    HeadlessOptions m_options;
    graphics::Point m_desktopPlace; // the desktop picture's top-left in the system's coordinates
    TimePoint m_now = TimePoint {} + std::chrono::hours(1);
    mutable int m_clockReads = 0;
    std::deque<Event> m_queue;
    std::multimap<std::uint64_t, std::function<void(HeadlessBackend&)>> m_scheduled;
    std::function<void(HeadlessBackend&)> m_passObserver;
    std::uint64_t m_passes = 0;
    std::map<WindowHandle, WindowRecord> m_windows;
    WindowHandle m_nextHandle = 1;
    std::vector<PresentRecord> m_presents;
    std::vector<bool> m_cursorChanges;
    bool m_cursorVisible = true;
    std::vector<TimePoint> m_refreshesWaited;
    int m_captures = 0;
    int m_copiesKept = 0;
    HeadlessInstanceGuard m_instanceGuard;
};

} // namespace ondessa::platform
