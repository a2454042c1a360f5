#pragma once
// The backend for Windows, on user32 and gdi32. The saver is a topmost popup over the primary
// monitor, dialogs are popups at their stored place without a taskbar button, message boxes are
// the system's own. Each window's backing store (Win32BackingStore) is a DIB section that BitBlt
// puts on the screen; the window procedure repaints from it by itself, so a window stays painted while a nested
// system loop (a message box) runs. Frames wait on DwmFlush, or on a high-resolution timer at
// the monitor's refresh where DwmFlush returns at once (no composition, or Wine).
//
// Implementation files, one per concern: Win32Backend.cpp (start-up, metrics, clock, services),
// Win32Window.cpp, Win32Events.cpp, Win32Present.cpp, Win32Capture.cpp, Win32Cursor.cpp,
// Win32Monitors.cpp,
// Win32MessageBox.cpp, with Win32FramePacer, Win32Registry, Win32InstanceMutex, Win32Dpi,
// Win32Ansi, Win32CommandLine and Win32DibSection beside.

#include "platform/backend/Backend.h"
#include "platform/backends/win32/Win32DibSection.h"
#include "platform/backends/win32/Win32FramePacer.h"
#include "platform/backends/win32/Win32InstanceMutex.h"
#include "platform/backends/win32/Win32Registry.h"
#include "platform/core/Result.h"
#include "platform/text/GdiTextRenderer.h"

#include <windows.h>

#include <deque>
#include <memory>
#include <unordered_map>

namespace ondessa::platform::win32 {

class Win32Backend final : public Backend {
public:
    // Asks for per-monitor DPI awareness and registers the window class.
    static Result<std::unique_ptr<Win32Backend>> open();
    ~Win32Backend() override;

    Win32Backend(const Win32Backend&) = delete;
    Win32Backend& operator=(const Win32Backend&) = delete;

    ScreenMetrics screenMetrics() const override;
    std::vector<Monitor> monitors() const override;
    bool captureScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at) override;

    WindowHandle createWindow(const WindowDescription& description) override;
    void destroyWindow(WindowHandle window) override;
    void setWindowBounds(WindowHandle window, graphics::Rect bounds) override;
    void showWindow(WindowHandle window) override;
    void hideWindow(WindowHandle window) override;
    std::unique_ptr<WindowBackingStore> createBackingStore(WindowHandle window, graphics::Size size, graphics::Pixel fill) override;
    std::optional<int> showMessageBox(WindowHandle owner, std::string_view prompt, std::string_view title) override;

    std::optional<Event> pollEvent() override;
    void waitForEvents(TimePoint deadline) override;
    void waitForNextFrame() override;
    TimePoint now() const override;

    void setCursorVisible(bool visible) override;
    bool claimInstance() override;
    TextRenderer& textRenderer() override;
    const RegistryView& registry() const override;
    int openDocument(WindowHandle owner, std::string_view verb, std::string_view file, std::string_view parameters,
        std::string_view directory, int showCommand) override;

    // For tests: the system window behind a handle (null when unknown), and the event a
    // system message turns into (nothing when the program has no use for it).
    HWND nativeWindow(WindowHandle window) const;
    std::optional<Event> translate(WindowHandle window, UINT message, WPARAM wParam, LPARAM lParam) const;
    const Win32FramePacer& framePacer() const { return m_pacer; }

private:
    friend class Win32BackingStore;

    struct WindowState {
        HWND hwnd = nullptr;
        WindowKind kind = WindowKind::Dialog;
        graphics::Rect bounds;
        bool shown = false;
        HICON icon = nullptr;
        std::weak_ptr<Win32DibSection> paintSource; // the newest backing store's, for WM_PAINT
    };

    Win32Backend();
    bool initialize(std::string& error);

    static LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    WindowState* findWindow(WindowHandle window);
    const WindowState* findWindow(WindowHandle window) const;
    WindowHandle handleOf(HWND hwnd) const;
    void pumpMessages();
    HICON createIcon(const graphics::Surface& icon) const;
    // A backing store's flush: `dirty` of `surface`, from `dib` where it lives in one.
    void flush(WindowHandle window, const graphics::Surface& surface, const Win32DibSection* dib, std::span<const graphics::Rect> dirty);
    void repaint(WindowState& state, HDC target, const RECT& area);
    void activate(const WindowState& state);
    static std::vector<Monitor> readMonitors();
    // Reads the monitors again after WM_DISPLAYCHANGE; true when they changed.
    bool followDisplayChange();

    HINSTANCE m_instance = nullptr;
    ATOM m_windowClass = 0;
    std::unordered_map<WindowHandle, WindowState> m_windows;
    WindowHandle m_nextHandle = 1;
    std::deque<Event> m_events;
    mutable std::vector<Monitor> m_monitors; // read when first asked for
    long long m_ticksPerSecond = 1;
    bool m_comInitialized = false;
    TimePoint m_lastPump {};
    bool m_cursorHidden = false; // we lowered the system's count by one, to give back at the end

    Win32FramePacer m_pacer;
    Win32InstanceMutex m_instanceMutex;
    Win32Registry m_registry;
    text::GdiTextRenderer m_text;
};

} // namespace ondessa::platform::win32
