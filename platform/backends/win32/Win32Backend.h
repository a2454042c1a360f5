#pragma once
// The backend for Windows, on user32 and gdi32. The saver is a topmost popup over the primary
// monitor, dialogs are popups at their stored place without a taskbar button, message boxes are
// the system's own. Each window's backing store (Win32BackingStore) is a DIB section that BitBlt
// puts on the screen; the window procedure repaints from it by itself, so a window stays painted while a nested
// system loop (a message box) runs. A frame waits for the refresh the runtime asks for, at the
// rate of the monitor under the saver's window, in bounded sleeps that serve the message queue
// (Win32FramePacer); nothing is painted while the display is off or
// the session locked or disconnected (Win32SessionWatch). The saver holds the foreground and the
// keyboard or does not run, and ends when another program takes them; it and its covers stay
// above other programs' windows (Win32TopmostKeeper) and are left out of its captures.
//
// Implementation files, one per concern: Win32Backend.cpp (start-up, metrics, clock),
// Win32Window.cpp, Win32Events.cpp, Win32Present.cpp, Win32Capture.cpp, Win32Cursor.cpp,
// Win32Display.cpp, Win32MessageBox.cpp, with Win32FramePacer, Win32SessionWatch,
// Win32TopmostKeeper, Win32OwnerWindow, Win32Dpi, Win32Ansi, Win32CommandLine and
// Win32DibSection beside. The system services (registry, shell, instance mutex, GDI text) are
// Win32SystemServices.

#include "platform/backends/win32/Win32DibSection.h"
#include "platform/backends/win32/Win32FramePacer.h"
#include "platform/backends/win32/Win32InstanceMutex.h"
#include "platform/backends/win32/Win32PrimaryOrigin.h"
#include "platform/backends/win32/Win32SessionWatch.h"
#include "platform/backends/win32/Win32TopmostKeeper.h"
#include "platform/backends/win32/Win32WindowSystem.h"
#include "platform/core/IdlePolls.h"
#include "platform/core/ProgramIdentity.h"
#include "platform/core/Result.h"

#include <windows.h>

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

namespace ondessa::platform::win32 {

class Win32Backend final : public Win32WindowSystem, private Win32FramePacer::Host {
public:
    // As Win32WindowSystem::open, for the platform factory, which needs the backend itself.
    static Result<std::unique_ptr<Win32Backend>> open(const ProgramIdentity& identity);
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
    // GDI has no place outside the process to keep pixels: the runtime keeps its own copy.
    std::function<graphics::Surface()> keepCopy(const graphics::Surface&) override { return {}; }
    std::optional<int> showMessageBox(WindowHandle owner, std::string_view prompt, std::string_view title) override;

    std::optional<Event> pollEvent() override;
    void waitForEvents(TimePoint deadline) override;
    // The monitor's under the full-screen window (the primary's before it shows), read again
    // after the display or the window changes.
    std::chrono::nanoseconds refreshPeriod() const override;
    TimePoint waitForRefresh(TimePoint due) override;
    TimePoint now() const override;

    void setCursorVisible(bool visible) override;
    bool fullScreenWindowGiven() const override { return false; } // "/p HWND" opens nothing
    InstanceGuard& instanceGuard() override { return m_instanceMutex; }

    NativeWindow nativeWindow(WindowHandle window) const override;
    std::optional<Event> translate(WindowHandle window, UINT message, WPARAM wParam, LPARAM lParam) const override;
    bool livesInDibSection(const WindowBackingStore& store) const override;
    int displayReads() const override { return m_displayReads; }
    // The system window behind a handle (null when unknown): the owner of the services' and
    // the message box's windows.
    HWND hwndOf(WindowHandle window) const;
    // Dialogs are owned by `owner` (another program's window: Screen Saver Settings) while it
    // lives; null for unowned dialogs.
    void setDialogOwner(HWND owner) { m_dialogOwner = owner; }

private:
    friend class Win32BackingStore;

    struct WindowState {
        HWND hwnd = nullptr;
        HDC dc = nullptr; // the window's own (CS_OWNDC): fetched once, valid while the window lives
        WindowKind kind = WindowKind::Dialog;
        graphics::Rect bounds;
        bool shown = false;
        HICON icon = nullptr;
        std::weak_ptr<Win32DibSection> paintSource; // the newest backing store's, for WM_PAINT
        bool holdsKeyboard = false; // the full-screen window, from when it took the foreground
        std::shared_ptr<Win32SessionWatch> sessionWatch; // the full-screen window's, while shown
        bool excludedFromCapture = false; // the system leaves it out of screen captures
    };

    explicit Win32Backend(const ProgramIdentity& identity);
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
    // Activates the full-screen window; true once it holds the foreground and the keyboard.
    bool takeKeyboard(const WindowState& state);
    static bool isTopmost(WindowKind kind) { return kind == WindowKind::FullScreen || kind == WindowKind::Cover; }
    // Watches the stacking while a topmost window of ours shows.
    void watchStacking();
    // Raises our topmost windows again where another program's lie over them.
    void keepOnTop();
    // A dialog moved to a monitor of another DPI goes where the system suggests.
    void followDpiChange(WindowState& state, const RECT& suggested);
    // The parts of `area` a capture may read: all of it but what our shown windows cover
    // where the system does not leave them out of captures itself.
    std::vector<graphics::Rect> capturableParts(graphics::Rect area) const;
    // Asks the system to leave `hwnd` out of screen captures; true where it does.
    static bool leaveOutOfCaptures(HWND hwnd);
    void pausePainting(Win32FramePacer::PauseReason reason, bool paused);
    // Win32FramePacer::Host; now() is the window system's own.
    bool sleep(std::chrono::nanoseconds atMost) override;
    bool serveMessages() override;
    // The screen as the system reports it: read when first asked for, and again only when a
    // message says it changed (under Wine every read is a round trip to its server).
    struct Display {
        ScreenMetrics metrics;
        std::vector<Monitor> monitors; // the primary first; never empty
        std::vector<NamedMonitor> named; // the same with their devices, to follow a new primary

        bool operator==(const Display&) const = default;
    };
    const Display& display() const;
    Display readDisplay() const;
    // Whether `message` says the screen's size, resolution or monitors may have changed.
    static bool changesDisplay(UINT message, WPARAM wParam);
    // Reads the display again after such a message; true when it changed.
    bool followDisplayChange();

    std::string m_programName;
    HINSTANCE m_instance = nullptr;
    std::wstring m_windowClassName;
    ATOM m_windowClass = 0;
    std::unordered_map<WindowHandle, WindowState> m_windows;
    WindowHandle m_nextHandle = 1;
    std::deque<Event> m_events;
    mutable std::optional<Display> m_display;
    mutable int m_displayReads = 0;
    bool m_displayCheckPending = false; // a message said it changed: read it after this pump
    long long m_ticksPerSecond = 1;
    IdlePolls m_idlePolls; // which empty polls pump the queue
    mutable std::optional<std::chrono::nanoseconds> m_refreshPeriod;
    bool m_cursorHidden = false; // we lowered the system's count by one, to give back at the end
    HWND m_dialogOwner = nullptr;
    HANDLE m_timer = nullptr; // high-resolution where the system has it: a plain one wakes up to 15.6 ms late

    Win32FramePacer m_pacer;
    Win32InstanceMutex m_instanceMutex;
    Win32TopmostKeeper m_topmostKeeper;
};

} // namespace ondessa::platform::win32
