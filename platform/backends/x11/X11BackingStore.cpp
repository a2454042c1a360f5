/*
 * Puts a window's pixels on the screen from wherever they lie: this process's memory, a screen
 * capture held in the server, or a picture held there. A capture that fills the store stays in the
 * server, and flushes draw from it until fetchPixels brings the pixels over and lets it go; other
 * captures land in the pixels directly.
 */
#include "platform/backends/x11/X11BackingStore.h"

namespace ondessa::platform::x11 {

X11BackingStore::X11BackingStore(X11Backend& backend, WindowHandle window, graphics::Size size, graphics::Pixel fill)
    : WindowBackingStore(size, fill)
    , m_backend(backend)
    , m_window(window)
{
}

X11BackingStore::~X11BackingStore() = default;

void X11BackingStore::flush(std::span<const graphics::Rect> dirty)
{
    const std::optional<X11Presenter::PictureInServer> picture = pictureInServer();
    const X11Presenter::PictureInServer* shown = picture ? &*picture : nullptr;
    if (m_pixelsHeldElsewhere)
        m_backend.presenter().flushServerCopy(m_window, *m_held, m_heldMask, dirty, m_pixels, coveredOverHeld(), shown);
    else
        m_backend.presenter().flush(m_window, madePixels(), dirty, shown);
}

std::optional<X11Presenter::PictureInServer> X11BackingStore::pictureInServer()
{
    const PictureDrawing* drawing = pictureApart();
    if (!drawing)
        return std::nullopt;
    // Compared by surface address, so a picture that only moves is not sent again. The old server
    // copy goes first, so the server need not hold both at once.
    if (m_sentPicture.source != drawing->picture) {
        m_sentPicture.inServer.reset();
        m_sentPicture = { drawing->picture, m_backend.presenter().keepInServer(*drawing->picture) };
    }
    if (!m_sentPicture.inServer || !m_backend.presenter().showsFromServer(m_window)) {
        settlePictureApart();
        return std::nullopt;
    }
    return X11Presenter::PictureInServer { *m_sentPicture.inServer, drawing->at };
}

bool X11BackingStore::captureScreen(graphics::Rect area, graphics::Point at)
{
    if (auto copy = m_backend.capture().copyScreenFor(m_window, size(), area, at)) {
        m_held = std::move(copy);
        holdPixelsElsewhere();
        return true;
    }
    return m_backend.captureScreen(pixels(), area, at);
}

std::function<graphics::Surface()> X11BackingStore::keepHeldCopy()
{
    return [copy = m_held] { return copy->read(); };
}

void X11BackingStore::fetchPixels()
{
    if (!m_backend.capture().readServerCopy(*m_held, m_pixels))
        m_pixels.fill(graphics::kOpaque); // the server failed: black, as an unreadable screen
    // The held copy is the unmasked screen, so the mask is applied after the read. Copies handed
    // out by keepHeldCopy share ownership and outlive the reset.
    m_pixels.maskRect(m_pixels.rect(), m_heldMask);
    m_held.reset();
}

} // namespace ondessa::platform::x11
