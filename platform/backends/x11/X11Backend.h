#pragma once
// The backend for X11 displays, talking to the server through Xlib. Full-screen windows are
// override-redirect and grab keyboard and pointer while shown; dialogs and message boxes are
// ordinary managed windows. A window's backing store (X11BackingStore) is a MIT-SHM segment
// where the server shares memory with us, else plain memory sent through XPutImage. Time runs on a steady 60 Hz frame clock.
//
// Implementation files, one per concern: X11Backend.cpp (connection, metrics, time),
// X11Window.cpp, X11Events.cpp, X11Present.cpp, X11Capture.cpp, X11Cursor.cpp,
// X11Instance.cpp (one instance per display), X11Focus.cpp (keyboard focus of new windows),
// X11Monitors.cpp (monitors and X screens, and where desktop pixels lie on them),
// X11SharedSurface.cpp (memory shared with the server), X11BackingStore; X11PixelFormat
// converts pixels.

#include "platform/backend/Backend.h"
#include "platform/backends/x11/X11PixelFormat.h"
#include "platform/core/Result.h"
#include "platform/linux/DesktopOpener.h"
#include "platform/linux/NetworkRegistryView.h"
#include "platform/text/FreeTypeTextRenderer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace ondessa::platform::x11 {

class X11Backend final : public Backend {
public:
    // Connects to `displayName`, or to $DISPLAY when it is null.
    static Result<std::unique_ptr<X11Backend>> open(const char* displayName);
    ~X11Backend() override;

    X11Backend(const X11Backend&) = delete;
    X11Backend& operator=(const X11Backend&) = delete;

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
    friend class X11BackingStore;

    enum class PixelLayout {
        Direct, // TrueColor 0x00RRGGBB in 32-bit pixels of our byte order: surfaces go out as they are
        Converted, // anything else: each pixel goes through the visual's masks
    };

    // Memory the server reads from and writes into directly (MIT-SHM), described as an image of
    // the whole block. The program must not write into it while a put is pending, so the frame
    // wait returns only once the server has read it.
    struct SharedImage {
        XShmSegmentInfo segment {};
        XImage* image = nullptr;
        bool putPending = false;
    };
    // Every shared image: the backing stores', the windows' bands and the capture band, for the
    // server's "put done" notes. Shared with each of them, so one freed after the connection
    // closed still lets go of its memory safely.
    struct SharedImages {
        Display* display = nullptr; // null once the connection is closed
        std::unordered_set<SharedImage*> live;
    };

    // One X screen: its root window, where it lies in desktop pixels, and how its windows draw.
    // The default screen comes first and uses the backend's own visual.
    struct ScreenPlace {
        int number = 0; // the server's screen number
        ::Window root = 0;
        graphics::Rect desktop; // the root window in desktop pixels
        Visual* visual = nullptr;
        int depth = 0;
        Colormap colormap = 0;
        bool ownsColormap = false;
        X11PixelFormat format;
        GC gc = nullptr;
    };

    struct WindowState {
        ::Window xWindow = 0;
        WindowKind kind = WindowKind::Dialog;
        int screen = 0; // index into m_screens
        graphics::Rect bounds; // root coordinates of its screen
        bool shown = false;
        bool grabbing = false;
        bool destroyedByOthers = false;
        unsigned long shownSerial = 0; // orders the shown windows, latest highest
        WindowHandle owner = kNoWindow; // a message box's dialog
        std::shared_ptr<SharedImage> shared; // a band of the window's rows; null until first needed
    };

    explicit X11Backend(Display* display);
    bool initialize(std::string& error);
    void internAtoms();
    float readResourceDotsPerInch() const;
    // The root window's size and resources change while we run (RandR, xrdb): follow them.
    std::optional<Event> noteRootChange(const XEvent& event);
    // Monitors and screens as the server reports them now; true when they changed.
    bool readMonitors();
    void openOtherScreens();
    void closeScreens();
    bool isRoot(::Window window) const;
    // Desktop pixels to a screen's root coordinates and back.
    graphics::Rect toRoot(int screen, graphics::Rect desktop) const;
    graphics::Point fromRoot(::Window root, graphics::Point position) const;
    // The screen a desktop area lies on (the one holding most of it).
    int screenOf(graphics::Rect desktop) const;

    WindowState* findWindow(WindowHandle window);
    const WindowState* findWindow(WindowHandle window) const;
    WindowHandle handleOf(::Window xWindow) const;
    void applyWindowProperties(const WindowState& state, const WindowDescription& description);
    void applySizeHints(const WindowState& state);
    // Takes both grabs for the full-screen window, or throws DisplayFailure.
    void grabInput(WindowState& state);
    // Both grabs on `window`, or neither.
    bool holdInputOn(::Window window);
    void releaseInput(WindowState& state);

    std::optional<Event> translate(const XEvent& event);
    // A pointer event's position in `window`, wherever on the desktop the pointer is.
    template<typename PointerEvent>
    graphics::Point positionIn(WindowHandle window, const PointerEvent& event) const;
    // The full-screen window stays on top, mapped and holding the input whatever other
    // clients do to it.
    void keepFullScreen(WindowHandle handle, const XEvent& event);
    bool readSocket(int timeoutMicroseconds);

    // A shared image of `width` x `height` pixels in `visual`'s layout; null where the server
    // cannot share memory with us (which then stops being tried).
    std::shared_ptr<SharedImage> createSharedImage(Visual* visual, int depth, int width, int height);
    void destroySharedImage(WindowState& state);
    void waitForSharedImage(const SharedImage& shared);
    // Puts `dirty` of a backing store's pixels on `window`: straight from the store's own
    // segment (`own`, null for plain memory), else through the window's band or XPutImage.
    void flush(WindowHandle window, const graphics::Surface& pixels, SharedImage* own, std::span<const graphics::Rect> dirty);
    void presentWithoutSharing(WindowState& state, const graphics::Surface& surface, graphics::Rect area);
    // captureScreen into `target`, which lives in `own` where it is a store's shared segment.
    bool captureScreen(graphics::Surface& target, SharedImage* own, graphics::Rect area, graphics::Point at);
    void presentOnOtherScreen(WindowState& state, const graphics::Surface& surface, graphics::Rect area);
    void noteCompletion(const XShmCompletionEvent& completion);
    // Capture paths: the whole width straight into a shared surface in one request, or band by
    // band through one reused buffer.
    bool captureInto(SharedImage& shared, graphics::Rect area, int top);
    bool captureByBands(graphics::Surface& target, graphics::Rect area, graphics::Point at);
    // Another X screen's root: through plain XGetImage, converted from its visual.
    bool captureOtherScreen(const ScreenPlace& place, graphics::Surface& target, graphics::Rect area, graphics::Point at);
    // Reads the server's "put done" notes until `stillPending` answers no (a second at most).
    void waitForPuts(const std::function<bool()>& stillPending);
    GC graphicsContext(const WindowState& state);

    void refuseSelectionRequest(const XSelectionRequestEvent& request);

    bool windowManagerRunning();
    void requestFocus(WindowHandle handle);
    WindowHandle topmostDialog(WindowHandle except = kNoWindow) const;

    ::Cursor blankCursor();
    void applyCursor(const WindowState& state);

    Display* m_display = nullptr;
    int m_screen = 0;
    graphics::Size m_screenSize; // of the default screen's root window
    std::vector<ScreenPlace> m_screens; // the default screen first
    std::vector<Monitor> m_monitors; // the primary first
    int m_randrEventBase = -1;
    float m_dotsPerInch = 96;
    ::Window m_root = 0;
    Visual* m_visual = nullptr;
    int m_depth = 0;
    Colormap m_colormap = 0;
    bool m_ownsColormap = false;
    GC m_gc = nullptr; // for every window of ours: they share root and depth
    PixelLayout m_layout = PixelLayout::Converted;
    int m_clientByteOrder = LSBFirst;

    X11PixelFormat m_format; // of our visual

    bool m_sharedMemoryAvailable = false;
    std::shared_ptr<SharedImages> m_sharedImages = std::make_shared<SharedImages>();
    std::shared_ptr<SharedImage> m_captureBand; // reused by every capture that needs a buffer
    int m_shmCompletionType = -1;

    struct Atoms {
        Atom wmProtocols = 0, wmDeleteWindow = 0, motifHints = 0, netWmState = 0, netWmStateSkipTaskbar = 0,
             netWmStateSkipPager = 0, netWmStateAbove = 0, netWmStateModal = 0, netWmName = 0, utf8String = 0,
             netWmWindowType = 0, netWmWindowTypeDialog = 0, netWmWindowTypeNormal = 0, netWmIcon = 0, netWmPid = 0,
             netActiveWindow = 0, netSupportingWmCheck = 0;
    } m_atoms;

    std::unordered_map<WindowHandle, WindowState> m_windows;
    WindowHandle m_nextHandle = 1;
    unsigned long m_shownSerial = 0;

    static constexpr int kInstanceSlots = 16;
    ::Window m_instanceWindow = 0;
    bool m_instanceClaimed = false;
    bool m_anotherInstanceRunning = false;

    ::Cursor m_blankCursor = 0;
    bool m_cursorVisible = true;

    // The operating-system services every Linux backend shares.
    linuxos::NetworkRegistryView m_registry;
    linuxos::DesktopOpener m_opener;
    text::FreeTypeTextRenderer m_text;

    TimePoint m_lastSocketRead {};
    TimePoint m_lastFrameTick {};
};

} // namespace ondessa::platform::x11
