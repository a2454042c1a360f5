#pragma once
// The backend for X11 displays, talking to the server through Xlib. Full-screen windows are
// override-redirect and grab keyboard and pointer while shown; dialogs and message boxes are
// ordinary managed windows. Surfaces reach the screen through MIT-SHM where the server shares
// memory with us, else through XPutImage. Time runs on a steady 60 Hz frame clock.
//
// Implementation files, one per concern: X11Backend.cpp (connection, metrics, time),
// X11Window.cpp, X11Events.cpp, X11Present.cpp, X11Capture.cpp, X11Cursor.cpp.

#include "platform/backend/Backend.h"
#include "platform/core/Result.h"
#include "platform/linux/DesktopOpener.h"
#include "platform/linux/InstanceLock.h"
#include "platform/linux/NetworkRegistryView.h"
#include "platform/text/FreeTypeTextRenderer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <functional>
#include <memory>
#include <unordered_map>

namespace ondessa::platform::x11 {

class X11Backend final : public Backend {
public:
    // Connects to `displayName`, or to $DISPLAY when it is null.
    static Result<std::unique_ptr<X11Backend>> open(const char* displayName);
    ~X11Backend() override;

    X11Backend(const X11Backend&) = delete;
    X11Backend& operator=(const X11Backend&) = delete;

    ScreenMetrics screenMetrics() const override;
    bool captureScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at) override;

    WindowHandle createWindow(const WindowDescription& description) override;
    void destroyWindow(WindowHandle window) override;
    void setWindowBounds(WindowHandle window, graphics::Rect bounds) override;
    void showWindow(WindowHandle window) override;
    void hideWindow(WindowHandle window) override;
    graphics::Surface allocateSurface(graphics::Size size, graphics::Pixel fill) override;
    void present(WindowHandle window, const graphics::Surface& surface, std::span<const graphics::Rect> dirty) override;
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

    // For tests and tools: the X window behind a handle (0 when unknown), and whether
    // presenting goes through shared memory.
    ::Window nativeWindow(WindowHandle window) const;
    bool usesSharedMemory() const { return m_sharedMemoryAvailable; }
    // Sends pixels with XPutImage from now on, as for a remote display.
    void disableSharedMemory();
    // Returns once the server has carried out everything sent so far.
    void synchronize() { XSync(m_display, False); }

    static constexpr Clock::duration kFramePeriod = std::chrono::microseconds(16667);

private:
    enum class PixelLayout {
        Direct, // TrueColor 0x00RRGGBB in 32-bit pixels of our byte order: surfaces go out as they are
        Converted, // anything else: each pixel goes through the visual's masks
    };

    struct SharedImage {
        XImage* image = nullptr;
        XShmSegmentInfo segment {};
        bool putPending = false; // the server may still be reading the segment
    };

    // A surface whose pixels live in a segment the server reads directly: presenting it sends
    // only a request. The program must not draw into it while a put is pending, so the frame
    // wait returns only once the server has read it.
    struct SharedSurface {
        XShmSegmentInfo segment {};
        XImage* image = nullptr; // describes the whole surface
        bool putPending = false;
    };
    // Shared by the backend and every surface it handed out, so a surface freed after the
    // connection closed still lets go of its memory safely.
    struct SharedSurfaces {
        Display* display = nullptr; // null once the connection is closed
        std::unordered_map<const void*, SharedSurface*> byAddress;
    };

    struct WindowState {
        ::Window xWindow = 0;
        WindowKind kind = WindowKind::Dialog;
        graphics::Rect bounds;
        bool shown = false;
        bool grabbing = false;
        std::unique_ptr<SharedImage> shared; // sized to the window; null until first present
    };

    explicit X11Backend(Display* display);
    bool initialize(std::string& error);
    void internAtoms();
    float readResourceDotsPerInch() const;

    WindowState* findWindow(WindowHandle window);
    const WindowState* findWindow(WindowHandle window) const;
    WindowHandle handleOf(::Window xWindow) const;
    void applyWindowProperties(const WindowState& state, const WindowDescription& description);
    void applySizeHints(const WindowState& state);
    void grabInput(WindowState& state);
    void releaseInput(WindowState& state);

    std::optional<Event> translate(const XEvent& event);
    bool readSocket(int timeoutMicroseconds);

    bool createSharedImage(WindowState& state, int width, int height);
    void destroySharedImage(WindowState& state);
    void waitForSharedImage(WindowState& state);
    void copyPixels(const graphics::Surface& surface, graphics::Rect area, XImage& image, graphics::Point to) const;
    void presentWithoutSharing(WindowState& state, const graphics::Surface& surface, graphics::Rect area);
    SharedSurface* sharedSurfaceFor(const graphics::Surface& surface) const;
    void noteCompletion(const XShmCompletionEvent& completion);
    // Reads the server's "put done" notes until `stillPending` answers no (a second at most).
    void waitForPuts(const std::function<bool()>& stillPending);
    GC graphicsContext(::Window window);

    ::Cursor blankCursor();
    void applyCursor(const WindowState& state);

    Display* m_display = nullptr;
    int m_screen = 0;
    ::Window m_root = 0;
    Visual* m_visual = nullptr;
    int m_depth = 0;
    Colormap m_colormap = 0;
    bool m_ownsColormap = false;
    GC m_gc = nullptr; // for every window of ours: they share root and depth
    PixelLayout m_layout = PixelLayout::Converted;
    int m_clientByteOrder = LSBFirst;

    bool m_sharedMemoryAvailable = false;
    std::shared_ptr<SharedSurfaces> m_sharedSurfaces = std::make_shared<SharedSurfaces>();
    int m_shmCompletionType = -1;

    struct Atoms {
        Atom wmProtocols = 0, wmDeleteWindow = 0, motifHints = 0, netWmState = 0, netWmStateSkipTaskbar = 0,
             netWmStateSkipPager = 0, netWmStateAbove = 0, netWmStateModal = 0, netWmName = 0, utf8String = 0,
             netWmWindowType = 0, netWmWindowTypeDialog = 0, netWmWindowTypeNormal = 0, netWmIcon = 0, netWmPid = 0;
    } m_atoms;

    std::unordered_map<WindowHandle, WindowState> m_windows;
    WindowHandle m_nextHandle = 1;

    ::Cursor m_blankCursor = 0;
    bool m_cursorVisible = true;

    // The operating-system services every Linux backend shares.
    linuxos::InstanceLock m_instanceLock;
    linuxos::NetworkRegistryView m_registry;
    linuxos::DesktopOpener m_opener;
    text::FreeTypeTextRenderer m_text;

    TimePoint m_lastSocketRead {};
    TimePoint m_lastFrameTick {};
};

} // namespace ondessa::platform::x11
