#pragma once
// The headless display with every window's store composed in a display server, as X11's are:
// the same ServerComposedPixels, over a FakeDisplayServer whose frames go on to the window
// through the headless store made for it. Everything else is the headless display's own, and
// its records (windows, presents, captures) stay the ones to look at. Runs the whole program
// with captures held and pictures kept apart, to compare with plain stores.

#include "platform/backends/headless/HeadlessBackend.h"
#include "tests/support/FakeDisplayServer.h"

#include <memory>

namespace ondessa::testing_support {

class ServerComposingDisplay final : public platform::WindowSystem {
public:
    explicit ServerComposingDisplay(platform::HeadlessBackend& headless) : m_headless(headless) { }

    int capturesHeld = 0; // captures its stores hold in their server, not in their pixels

    // A store of the headless display's window whose pixels are composed in a fake server. Its
    // screen is the headless desktop, read the ordinary way at each capture; the desktop's
    // top-left is taken to be (0, 0), as with the primary monitor alone.
    class Store final : public platform::WindowBackingStore {
    public:
        Store(ServerComposingDisplay& display, platform::WindowHandle window, graphics::Size size, graphics::Pixel fill)
            : WindowBackingStore(graphics::Surface())
            , m_display(display)
            , m_headless(display.m_headless)
            , m_shown(m_headless.createBackingStore(window, size, fill))
            , m_server(graphics::Surface(), size)
            , m_composed(m_server, m_pixels, size, fill)
        {
        }

        graphics::Surface& pixels() override { return m_composed.pixels(); }
        graphics::Size size() const override { return m_composed.size(); }
        void flush(std::span<const graphics::Rect> dirty) override
        {
            m_composed.flush(dirty);
            for (const graphics::Rect& rect : dirty)
                m_shown->pixels().copyFrom(m_server.window, rect, { rect.x, rect.y });
            m_shown->flush(dirty);
        }
        bool captureScreen(graphics::Rect area, graphics::Point at) override
        {
            graphics::Rect desktop;
            for (const platform::Monitor& monitor : m_headless.monitors())
                desktop = desktop.united(monitor.bounds);
            m_server.screen = graphics::Surface(desktop.width, desktop.height);
            if (!m_headless.captureScreen(m_server.screen, desktop, { 0, 0 }) || !m_composed.captureScreen(area, at))
                return false;
            m_display.capturesHeld += m_composed.heldInServer();
            return true;
        }
        graphics::Rect mask(graphics::Rect area, graphics::Pixel pen) override { return m_composed.mask(area, pen); }
        graphics::Rect drawPicture(std::shared_ptr<const graphics::Surface> picture, graphics::Point at) override
        {
            return m_composed.drawPicture(std::move(picture), at);
        }
        std::function<graphics::Surface()> keepCopy() override { return m_composed.keepCopy(); }

    private:
        ServerComposingDisplay& m_display;
        platform::HeadlessBackend& m_headless;
        std::unique_ptr<platform::WindowBackingStore> m_shown;
        FakeDisplayServer m_server;
        platform::ServerComposedPixels<FakeServerCopy> m_composed;
    };

    std::unique_ptr<platform::WindowBackingStore> createBackingStore(platform::WindowHandle window, graphics::Size size,
        graphics::Pixel fill) override
    {
        return std::make_unique<Store>(*this, window, size, fill);
    }

    platform::ScreenMetrics screenMetrics() const override { return m_headless.screenMetrics(); }
    std::vector<platform::Monitor> monitors() const override { return m_headless.monitors(); }
    bool captureScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at) override
    {
        return m_headless.captureScreen(target, area, at);
    }
    platform::WindowHandle createWindow(const platform::WindowDescription& description) override
    {
        return m_headless.createWindow(description);
    }
    void destroyWindow(platform::WindowHandle window) override { m_headless.destroyWindow(window); }
    void setWindowBounds(platform::WindowHandle window, graphics::Rect bounds) override { m_headless.setWindowBounds(window, bounds); }
    void showWindow(platform::WindowHandle window) override { m_headless.showWindow(window); }
    void hideWindow(platform::WindowHandle window) override { m_headless.hideWindow(window); }
    std::function<graphics::Surface()> keepCopy(const graphics::Surface& pixels) override { return m_headless.keepCopy(pixels); }
    std::optional<int> showMessageBox(platform::WindowHandle owner, std::string_view prompt, std::string_view title) override
    {
        return m_headless.showMessageBox(owner, prompt, title);
    }
    std::optional<platform::Event> pollEvent() override { return m_headless.pollEvent(); }
    void waitForEvents(platform::TimePoint deadline) override { m_headless.waitForEvents(deadline); }
    std::chrono::nanoseconds refreshPeriod() const override { return m_headless.refreshPeriod(); }
    platform::TimePoint waitForRefresh(platform::TimePoint due) override { return m_headless.waitForRefresh(due); }
    platform::TimePoint now() const override { return m_headless.now(); }
    void setCursorVisible(bool visible) override { m_headless.setCursorVisible(visible); }
    bool fullScreenWindowGiven() const override { return m_headless.fullScreenWindowGiven(); }
    platform::InstanceGuard& instanceGuard() override { return m_headless.instanceGuard(); }

private:
    platform::HeadlessBackend& m_headless;
};

} // namespace ondessa::testing_support
