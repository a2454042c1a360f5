#pragma once
// A window's backing store on X11: its pixels in ordinary memory, in huge pages where the kernel
// offers them, made when first needed (after the saver's first frames, which the server shows
// from its own copies). A flush sends small rectangles through the window's shared band and larger ones
// as plain requests of a few rows; a capture comes through the capture band. A store in a
// MIT-SHM segment of its own would save those copies, but a shared segment never gets huge
// pages: every 4 KB page of a screen-sized one faults in on its own, in this process and again
// in the server, and that was most of the saver's start (docs/BENCHMARKS.md, "What the start
// touches: fresh memory").
//
// The pixels are composed in the server (ServerComposedPixels) with pixmaps: a capture of the
// whole store is made into one and stays there while it is only masked, kept and shown (the
// mask applied by the server, an AND with the colour, exact in every TrueColor layout), and the
// pixels come here through the capture band only when the runtime first asks for them. A
// picture drawn is sent once into a pixmap of its own and the window shows it from there, frame
// after frame wherever it moves: the moving picture costs the server one copy a frame and this
// process a few rows and columns. This store is the composition's server: it answers with the
// backend's own operations on the store's window.

#include "platform/backend/ServerComposedPixels.h"
#include "platform/backend/WindowBackingStore.h"
#include "platform/backends/x11/X11Backend.h"

#include <memory>
#include <optional>

namespace ondessa::platform::x11 {

class X11BackingStore final : public WindowBackingStore, private ServerComposedPixels<X11ServerCopy>::Server {
public:
    X11BackingStore(X11Backend& backend, WindowHandle window, graphics::Size size, graphics::Pixel fill);
    ~X11BackingStore() override;

    graphics::Surface& pixels() override { return m_composed.pixels(); }
    graphics::Size size() const override { return m_composed.size(); }
    void flush(std::span<const graphics::Rect> dirty) override { m_composed.flush(dirty); }
    bool captureScreen(graphics::Rect area, graphics::Point at) override { return m_composed.captureScreen(area, at); }
    graphics::Rect mask(graphics::Rect area, graphics::Pixel pen) override { return m_composed.mask(area, pen); }
    graphics::Rect drawPicture(std::shared_ptr<const graphics::Surface> picture, graphics::Point at) override
    {
        return m_composed.drawPicture(std::move(picture), at);
    }
    std::function<graphics::Surface()> keepCopy() override { return m_composed.keepCopy(); }
    // A capture is held in the server, not yet fetched.
    bool heldInServer() const { return m_composed.heldInServer(); }

private:
    static std::optional<X11Presenter::PictureInServer> inServer(const Picture* picture);

    std::shared_ptr<X11ServerCopy> copyScreen(graphics::Size size, graphics::Rect area, graphics::Point at) override;
    bool readScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at) override;
    bool read(const X11ServerCopy& copy, graphics::Surface& target) override;
    std::function<graphics::Surface()> readLater(std::shared_ptr<X11ServerCopy> copy) override;
    std::unique_ptr<X11ServerCopy> keep(const graphics::Surface& picture) override;
    bool showsCopies() override;
    void show(const graphics::Surface& pixels, std::span<const graphics::Rect> dirty, const Picture* picture) override;
    void showHeld(const X11ServerCopy& held, graphics::Pixel mask, std::span<const graphics::Rect> dirty,
        const graphics::Surface& pixels, std::span<const graphics::Rect> covered, const Picture* picture) override;

    X11Backend& m_backend;
    WindowHandle m_window;
    ServerComposedPixels<X11ServerCopy> m_composed;
};

} // namespace ondessa::platform::x11
