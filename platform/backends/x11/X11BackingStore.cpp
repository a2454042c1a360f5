#include "platform/backends/x11/X11BackingStore.h"

namespace ondessa::platform::x11 {

X11BackingStore::X11BackingStore(X11Backend& backend, WindowHandle window, graphics::Size size, graphics::Pixel fill)
    : WindowBackingStore(graphics::Surface())
    , m_backend(backend)
    , m_window(window)
    , m_composed(*this, m_pixels, size, fill)
{
}

X11BackingStore::~X11BackingStore() = default;

std::optional<X11Presenter::PictureInServer> X11BackingStore::inServer(const Picture* picture)
{
    if (!picture)
        return std::nullopt;
    return X11Presenter::PictureInServer { picture->copy, picture->at };
}

std::shared_ptr<X11ServerCopy> X11BackingStore::copyScreen(graphics::Size size, graphics::Rect area, graphics::Point at)
{
    return m_backend.capture().copyScreenFor(m_window, size, area, at);
}

bool X11BackingStore::readScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at)
{
    return m_backend.captureScreen(target, area, at);
}

bool X11BackingStore::read(const X11ServerCopy& copy, graphics::Surface& target)
{
    return m_backend.capture().readServerCopy(copy, target);
}

std::function<graphics::Surface()> X11BackingStore::readLater(std::shared_ptr<X11ServerCopy> copy)
{
    return [copy = std::move(copy)] { return copy->read(); };
}

std::unique_ptr<X11ServerCopy> X11BackingStore::keep(const graphics::Surface& picture)
{
    return m_backend.presenter().keepInServer(picture);
}

bool X11BackingStore::showsCopies()
{
    return m_backend.presenter().showsFromServer(m_window);
}

void X11BackingStore::show(const graphics::Surface& pixels, std::span<const graphics::Rect> dirty, const Picture* picture)
{
    const std::optional<X11Presenter::PictureInServer> shown = inServer(picture);
    m_backend.presenter().flush(m_window, pixels, dirty, shown ? &*shown : nullptr);
}

void X11BackingStore::showHeld(const X11ServerCopy& held, graphics::Pixel mask, std::span<const graphics::Rect> dirty,
    const graphics::Surface& pixels, std::span<const graphics::Rect> covered, const Picture* picture)
{
    const std::optional<X11Presenter::PictureInServer> shown = inServer(picture);
    m_backend.presenter().flushServerCopy(m_window, held, mask, dirty, pixels, covered, shown ? &*shown : nullptr);
}

} // namespace ondessa::platform::x11
