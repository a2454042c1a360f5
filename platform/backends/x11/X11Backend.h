#pragma once
// The backend for X11 displays, talking to the server through Xlib. Full-screen windows are
// override-redirect and grab keyboard and pointer while shown; dialogs and message boxes are
// ordinary managed windows. A window's backing store (X11BackingStore) is ordinary memory, sent
// through a small MIT-SHM band where the server shares memory with us, else through XPutImage;
// copies the program keeps without needing them soon live in the server (X11ServerCopy). Time
// runs on a steady 60 Hz frame clock.
//
// Implementation files, one per concern: X11Backend.cpp (connection, metrics, time),
// X11Window.cpp, X11Events.cpp, X11Present.cpp, X11Capture.cpp, X11Cursor.cpp,
// X11Focus.cpp (keyboard focus of new windows), X11GivenWindow.cpp (drawing into a window a
// screen-saver daemon gives us), X11Monitors.cpp (monitors and X screens, and
// where desktop pixels lie on them), X11SharedSurface.cpp (memory shared with the server),
// X11BackingStore, X11ServerCopy (a copy kept in the server until read); X11PixelFormat converts
// pixels, X11InstanceGuard finds a running instance on the display. The system services beside
// it are Linux's (platform/linux).

#include "platform/backends/x11/X11InstanceGuard.h"
#include "platform/backends/x11/X11PixelFormat.h"
#include "platform/backends/x11/X11ServerCopy.h"
#include "platform/backends/x11/X11WindowSystem.h"
#include "platform/core/IdleTurns.h"
#include "platform/core/ProgramIdentity.h"
#include "platform/core/Result.h"
#include "platform/linux/TerminationSignals.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace ondessa::platform::x11 {

class X11Backend final : public X11WindowSystem {
public:
    // As X11WindowSystem::open, for the platform factory, which needs the backend itself. With
    // `givenWindow` (a screen-saver daemon's window, or its preview's) the full-screen window is
    // that window: no window of our own, no grabs, no cursor change, no input, the snapshot from
    // the daemon's screenshot, one instance per window, and SIGTERM, SIGINT and SIGHUP end the
    // program through its event loop.
    static Result<std::unique_ptr<X11Backend>> open(const char* displayName, const ProgramIdentity& identity,
        unsigned long givenWindow = 0);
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
    std::function<graphics::Surface()> keepCopy(const graphics::Surface& pixels) override;
    std::optional<int> showMessageBox(WindowHandle owner, std::string_view prompt, std::string_view title) override;

    std::optional<Event> pollEvent() override;
    void waitForEvents(TimePoint deadline) override;
    void waitForNextFrame() override;
    TimePoint now() const override;

    void setCursorVisible(bool visible) override;
    bool fullScreenWindowGiven() const override { return m_givenWindow != 0; }

    InstanceGuard& instanceGuard() override { return m_instanceGuard; }
    NativeWindow nativeWindow(WindowHandle window) const override;
    bool usesSharedMemory() const override { return m_sharedMemoryAvailable; }
    void disableSharedMemory() override;
    void synchronize() override { XSync(m_display, False); }

private:
    friend class X11BackingStore;

    static constexpr Clock::duration kFramePeriod = std::chrono::microseconds(16667);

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
    // Every shared image: the windows' bands and the capture band, for the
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
        bool given = false; // the window a screen-saver daemon gave us: never ours to change
        unsigned long shownSerial = 0; // orders the shown windows, latest highest
        WindowHandle owner = kNoWindow; // a message box's dialog
        std::shared_ptr<SharedImage> shared; // a band of the window's rows; null until first needed
    };

    X11Backend(Display* display, const ProgramIdentity& identity, ::Window givenWindow);
    bool initialize(std::string& error);
    // The given window's screen, visual and place become ours; false (with why) where the window
    // does not exist or cannot be drawn in.
    bool adoptGivenWindow(std::string& error);
    // The given window's size and place on its root as the server has them now.
    void readGivenWindowBounds();
    // The part of the daemon's screenshot under the given window; false (black) where there is
    // none, it cannot be read, or the user's settings forbid desktop images.
    bool captureScreenshot(graphics::Surface& target, graphics::Rect area, graphics::Point at);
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
    void keepMessageBoxShown(WindowHandle handle);
    bool readSocket(int timeoutMicroseconds);

    // A shared image of `width` x `height` pixels in `visual`'s layout; null where the server
    // cannot share memory with us (which then stops being tried).
    std::shared_ptr<SharedImage> createSharedImage(Visual* visual, int depth, int width, int height);
    void destroySharedImage(WindowState& state);
    void waitForSharedImage(const SharedImage& shared);
    // A picture shown from its copy in the server, with its top-left at `at` in the window.
    struct PictureInServer {
        const X11ServerCopy& copy;
        graphics::Point at;

        graphics::Rect area() const { return { at.x, at.y, copy.size().width, copy.size().height }; }
    };
    // Puts `dirty` of a backing store's pixels on `window`: through the window's band where a
    // rectangle fits it, else as plain requests of a few rows; where `picture` covers them, the
    // picture is copied in the server instead.
    void flush(WindowHandle window, const graphics::Surface& pixels, std::span<const graphics::Rect> dirty,
        const PictureInServer* picture);
    // `pixels` sent once into a pixmap, to be shown from there; null where our pixels are not
    // the server's layout or the server cannot hold them.
    std::unique_ptr<X11ServerCopy> keepInServer(const graphics::Surface& pixels);
    // Whether `window` can show pixels kept in the server: it is on our own screen.
    bool showsFromServer(WindowHandle window) const;
    // The part of `area` that `picture` covers, copied in the server.
    void showPicture(WindowState& state, const PictureInServer& picture, graphics::Rect area);
    GC serverCopyGc(const WindowState& state);
    // Puts `area` of `surface` through the window's shared band, laid out as the area.
    void presentThroughBand(WindowState& state, const graphics::Surface& surface, graphics::Rect area);
    void presentWithoutSharing(WindowState& state, const graphics::Surface& surface, graphics::Rect area);
    // An image header over a surface's own memory, where our pixels are the server's layout.
    bool describeSurface(const graphics::Surface& surface, XImage& image) const;
    void presentOnOtherScreen(WindowState& state, const graphics::Surface& surface, graphics::Rect area);
    // The screen copied into a pixmap in the server, for a store of `size` on `window` whose
    // capture of `area` at `at` fills it whole; null where the copy would not be exactly what
    // the capture gives (another X screen, another visual, a part of the store).
    std::shared_ptr<X11ServerCopy> copyScreenFor(WindowHandle window, graphics::Size size, graphics::Rect area, graphics::Point at);
    // Puts `dirty` of `copy` ANDed with `mask` on `window`, in the server, and over it the
    // `covered` rectangles of `pixels` and then `picture`, all as one frame.
    void flushServerCopy(WindowHandle window, const X11ServerCopy& copy, graphics::Pixel mask, std::span<const graphics::Rect> dirty,
        const graphics::Surface& pixels, std::span<const graphics::Rect> covered, const PictureInServer* picture);
    // `copy`'s pixels into `target` at its top-left, through the capture band.
    bool readServerCopy(const X11ServerCopy& copy, graphics::Surface& target);
    void noteCompletion(const XShmCompletionEvent& completion);
    // The capture, band by band through one reused shared buffer.
    bool captureByBands(Drawable source, graphics::Surface& target, graphics::Rect area, graphics::Point at);
    // Any drawable (another X screen's root, a pixmap): through plain XGetImage in bands,
    // converted with `format`.
    bool captureDrawable(::Drawable drawable, const X11PixelFormat& format, graphics::Surface& target, graphics::Rect area,
        graphics::Point at);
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
    X11ServerCopy::Connection m_connection = std::make_shared<Display*>(nullptr); // for copies kept in the server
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
    GC m_serverCopyGc = nullptr; // copies and masks from pixmaps, without exposure events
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
             netActiveWindow = 0, netSupportingWmCheck = 0, wmState = 0;
    } m_atoms;

    std::unordered_map<WindowHandle, WindowState> m_windows;
    WindowHandle m_nextHandle = 1;
    unsigned long m_shownSerial = 0;

    X11InstanceGuard m_instanceGuard;

    ::Cursor m_blankCursor = 0;
    bool m_cursorVisible = true;

    ProgramIdentity m_identity;

    ::Window m_givenWindow = 0;
    graphics::Rect m_givenBounds; // on its root
    std::unique_ptr<linuxos::TerminationSignals> m_terminationSignals; // with a given window

    TimePoint m_lastSocketRead {};
    IdleTurns m_idlePolls; // which empty polls read the clock to see whether the socket is due a look
    TimePoint m_lastFrameTick {};
};

} // namespace ondessa::platform::x11
