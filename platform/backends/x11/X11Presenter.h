#pragma once
// Putting a backing store's pixels on a window. Rectangles that fit go through the window's
// small shared band (MIT-SHM) where the server shares memory with us, larger ones as plain
// requests of a few rows; windows on another X screen draw in that screen's visual. Pictures
// and captures the program keeps without needing them soon stay in the server
// (X11ServerCopy) and are copied from there onto the window.

#include "platform/backends/x11/X11Connection.h"
#include "platform/backends/x11/X11EventPump.h"
#include "platform/backends/x11/X11Monitors.h"
#include "platform/backends/x11/X11ServerCopy.h"
#include "platform/backends/x11/X11SharedMemory.h"
#include "platform/backends/x11/X11Window.h"

#include <functional>
#include <memory>
#include <span>
#include <unordered_map>

namespace ondessa::platform::x11 {

class X11Presenter {
public:
    // A picture shown from its copy in the server, with its top-left at `at` in the window.
    struct PictureInServer {
        const X11ServerCopy& copy;
        graphics::Point at;

        graphics::Rect area() const { return { at.x, at.y, copy.size().width, copy.size().height }; }
    };

    X11Presenter(X11Connection& connection, X11Monitors& monitors, X11SharedMemory& sharedMemory, X11WindowLookup& windows,
        X11EventPump& eventPump);
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    // Puts `dirty` of a backing store's pixels on `window`: through the window's band where a
    // rectangle fits it, else as plain requests of a few rows; where `picture` covers them, the
    // picture is copied in the server instead.
    void flush(WindowHandle window, const graphics::Surface& pixels, std::span<const graphics::Rect> dirty,
        const PictureInServer* picture);
    // Puts `dirty` of `copy` ANDed with `mask` on `window`, in the server, and over it the
    // `covered` rectangles of `pixels` and then `picture`, all as one frame.
    void flushServerCopy(WindowHandle window, const X11ServerCopy& copy, graphics::Pixel mask, std::span<const graphics::Rect> dirty,
        const graphics::Surface& pixels, std::span<const graphics::Rect> covered, const PictureInServer* picture);
    // `pixels` sent once into a pixmap, to be shown from there; null where our pixels are not
    // the server's layout or the server cannot hold them.
    std::unique_ptr<X11ServerCopy> keepInServer(const graphics::Surface& pixels);
    // As keepInServer, read back when called; empty where the server cannot hold them.
    std::function<graphics::Surface()> keepCopy(const graphics::Surface& pixels);
    // Whether `window` can show pixels kept in the server: it is on our own screen.
    bool showsFromServer(WindowHandle window) const;

    // The window's band goes with it.
    void forget(WindowHandle window);
    // Every band goes (shared memory was turned off).
    void dropBands();

private:
    using Band = std::shared_ptr<X11SharedMemory::Image>;

    // The part of `area` that `picture` covers, copied in the server.
    void showPicture(const X11Window& state, const PictureInServer& picture, graphics::Rect area);
    // Puts `area` of `surface` through the window's shared band, laid out as the area.
    void presentThroughBand(const X11Window& state, X11SharedMemory::Image& band, const graphics::Surface& surface,
        graphics::Rect area);
    void presentWithoutSharing(const X11Window& state, const graphics::Surface& surface, graphics::Rect area);
    // An image header over a surface's own memory, where our pixels are the server's layout.
    bool describeSurface(const graphics::Surface& surface, XImage& image) const;
    void presentOnOtherScreen(const X11Window& state, const graphics::Surface& surface, graphics::Rect area);
    GC graphicsContext(const X11Window& state);

    X11Connection& m_connection;
    Display* m_display;
    X11Monitors& m_monitors;
    X11SharedMemory& m_sharedMemory;
    X11WindowLookup& m_windows;
    X11EventPump& m_eventPump;
    std::unordered_map<WindowHandle, Band> m_bands; // a band of each window's rows; none until first needed
};

} // namespace ondessa::platform::x11
