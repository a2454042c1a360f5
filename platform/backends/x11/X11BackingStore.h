#pragma once
// A window's backing store on X11: its pixels in ordinary memory, in huge pages where the kernel
// offers them, made when first needed (after the saver's first frames, which the server shows
// from its own copies). A flush sends small rectangles through the window's shared band and larger ones
// as plain requests of a few rows; a capture comes through the capture band. A store in a
// MIT-SHM segment of its own would save those copies, but a shared segment never gets huge
// pages: every 4 KB page of a screen-sized one faults in on its own, in this process and again
// in the server, and that was most of the saver's start (docs/DESIGN.md, "Fresh memory").
//
// A capture of the whole store is made in the server instead, into a pixmap, and stays there
// while it is only masked, kept and shown: the window is drawn from the pixmap with the mask
// applied by the server (an AND with the colour, exact in every TrueColor layout), and the
// pixels come here through the capture band only when the runtime first asks for them.
//
// A picture drawn is sent once into a pixmap of its own and the window shows it from there,
// frame after frame wherever it moves, while only what stays in sight of its last place comes
// into the pixels (WindowBackingStore::drawPicture): the moving picture costs the server one
// copy a frame and this process a few rows and columns.

#include "platform/backend/WindowBackingStore.h"
#include "platform/backends/x11/X11Backend.h"

#include <memory>
#include <optional>

namespace ondessa::platform::x11 {

class X11BackingStore final : public WindowBackingStore {
public:
    X11BackingStore(X11Backend& backend, WindowHandle window, graphics::Size size, graphics::Pixel fill);
    ~X11BackingStore() override;

    void flush(std::span<const graphics::Rect> dirty) override;
    bool captureScreen(graphics::Rect area, graphics::Point at) override;

protected:
    bool keepsPicturesApart() const override { return true; }
    void fetchPixels() override;
    std::function<graphics::Surface()> keepHeldCopy() override;

private:
    // The picture kept apart, as the server holds it; nothing (it is settled here) where the
    // window cannot show it from there.
    std::optional<X11Presenter::PictureInServer> pictureInServer();

    X11Backend& m_backend;
    WindowHandle m_window;
    // While the pixels are held in the server: the screen as captured, never changed, so it can
    // also be the copy kept of it.
    std::shared_ptr<X11ServerCopy> m_held;
    // The last picture sent, known by the surface it was sent from, which is kept with it and
    // never changes; `inServer` is null where the server could not hold it.
    struct SentPicture {
        std::shared_ptr<const graphics::Surface> source;
        std::unique_ptr<X11ServerCopy> inServer;
    } m_sentPicture;
};

} // namespace ondessa::platform::x11
