#pragma once
// Copies of the screen: into surfaces, band by band, or into pixmaps kept in the server
// (X11ServerCopy) for a store that shows them from there. The root window's image holds what
// every window on it shows; it comes through one small shared buffer, reused: replies through
// the connection would land in freshly allocated memory for every band, and a screen-sized
// shared buffer would be fresh memory on both sides.

#include "platform/backends/x11/X11Connection.h"
#include "platform/backends/x11/X11Monitors.h"
#include "platform/backends/x11/X11ServerCopy.h"
#include "platform/backends/x11/X11SharedMemory.h"
#include "platform/backends/x11/X11Window.h"

#include <memory>

namespace ondessa::platform::x11 {

class X11Capture {
public:
    X11Capture(X11Connection& connection, X11Monitors& monitors, X11SharedMemory& sharedMemory, X11WindowLookup& windows);
    X11Capture(const X11Capture&) = delete;
    X11Capture& operator=(const X11Capture&) = delete;

    // `area` of the desktop into `target` at `at`, from the screen it lies on.
    bool captureScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at);
    // The screen copied into a pixmap in the server, for a store of `size` on `window` whose
    // capture of `area` at `at` fills it whole; null where the copy would not be exactly what
    // the capture gives (another X screen, another visual, a part of the store, a desktop
    // confined to a window).
    std::shared_ptr<X11ServerCopy> copyScreenFor(WindowHandle window, graphics::Size size, graphics::Rect area, graphics::Point at);
    // `copy`'s pixels into `target` at its top-left, through the capture band.
    bool readServerCopy(const X11ServerCopy& copy, graphics::Surface& target);
    // Any drawable (another X screen's root, a pixmap): through plain XGetImage in bands,
    // converted with `format`.
    bool captureDrawable(::Drawable drawable, const X11PixelFormat& format, graphics::Surface& target, graphics::Rect area,
        graphics::Point at);
    // The capture band goes (shared memory was turned off).
    void dropBand() { m_captureBand.reset(); }

private:
    // The capture, band by band through one reused shared buffer.
    bool captureByBands(Drawable source, graphics::Surface& target, graphics::Rect area, graphics::Point at);

    X11Connection& m_connection;
    Display* m_display;
    X11Monitors& m_monitors;
    X11SharedMemory& m_sharedMemory;
    X11WindowLookup& m_windows;
    std::shared_ptr<X11SharedMemory::Image> m_captureBand; // reused by every capture that needs a buffer
};

} // namespace ondessa::platform::x11
