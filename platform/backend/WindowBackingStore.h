#pragma once
// A window's pixels, owned together with what the window system needs to put them on the screen
// without copying them first: memory shared with the display server, a DIB section, or plain
// memory where there is nothing better. The window system creates one for a window
// (WindowSystem::createBackingStore); it goes with its window or before it, and a window of a
// new size gets a new one. Nothing else is ever presented, so a window system always knows
// whose pixels it shows and never has to recognise memory by its address.
//
// Every store keeps this contract; the defaults are plain memory, drawn into here. A store may
// keep parts of its pixels elsewhere for a while (X11 composes captures and pictures in the
// server: ServerComposedPixels), so ask `pixels()` again after any other call rather than
// keeping the reference, and mask and draw pictures through the store.

#include "platform/graphics/Surface.h"

#include <functional>
#include <memory>
#include <span>
#include <utility>

namespace ondessa::platform {

class WindowBackingStore {
public:
    virtual ~WindowBackingStore() = default;
    WindowBackingStore(const WindowBackingStore&) = delete;
    WindowBackingStore& operator=(const WindowBackingStore&) = delete;

    // What the window shows once flushed; drawn into by the runtime.
    virtual graphics::Surface& pixels() { return m_pixels; }
    const graphics::Surface& pixels() const { return const_cast<WindowBackingStore*>(this)->pixels(); }
    virtual graphics::Size size() const { return m_pixels.size(); }
    graphics::Rect rect() const { return { 0, 0, size().width, size().height }; }

    // Puts the `dirty` rectangles of the pixels on the window, clipped to the store and the
    // window; nothing once the window is gone.
    virtual void flush(std::span<const graphics::Rect> dirty) = 0;
    // Copies `area` of the screen as it is now into the pixels with its top-left at `at`, clipped
    // to both, through the store's own native image where it has one; false (the pixels
    // untouched) where the screen cannot be read.
    virtual bool captureScreen(graphics::Rect area, graphics::Point at) = 0;
    // Each pixel of `area` ANDed with `pen`, as Surface::maskRect; returns the area changed.
    virtual graphics::Rect mask(graphics::Rect area, graphics::Pixel pen) { return pixels().maskRect(area, pen); }
    // Draws all of `picture` opaque with its top-left at `at`, clipped to the store; returns the
    // area changed. The store may keep the picture, which must never change while shared.
    virtual graphics::Rect drawPicture(std::shared_ptr<const graphics::Surface> picture, graphics::Point at)
    {
        return pixels().copyFrom(*picture, picture->rect(), at);
    }
    // A copy of the pixels as they are now, kept outside this process without sending them;
    // nothing where the store has none at hand (the window system's keepCopy is the other way).
    virtual std::function<graphics::Surface()> keepCopy() { return nullptr; }

protected:
    explicit WindowBackingStore(graphics::Surface pixels) : m_pixels(std::move(pixels)) { }

    graphics::Surface m_pixels;
};

} // namespace ondessa::platform
