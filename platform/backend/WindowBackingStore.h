#pragma once
// A window's pixels, owned together with what the window system needs to put them on the screen
// without copying them first: memory shared with the display server, a DIB section, or plain
// memory where there is nothing better. The window system creates one for a window
// (WindowSystem::createBackingStore); it goes with its window or before it, and a window of a
// new size gets a new one. Nothing else is ever presented, so a window system always knows
// whose pixels it shows and never has to recognise memory by its address.

#include "platform/graphics/Surface.h"

#include <span>

namespace ondessa::platform {

class WindowBackingStore {
public:
    virtual ~WindowBackingStore() = default;
    WindowBackingStore(const WindowBackingStore&) = delete;
    WindowBackingStore& operator=(const WindowBackingStore&) = delete;

    // What the window shows once flushed; drawn into by the runtime.
    graphics::Surface& pixels() { return m_pixels; }
    const graphics::Surface& pixels() const { return m_pixels; }
    graphics::Size size() const { return m_pixels.size(); }

    // Puts the `dirty` rectangles of the pixels on the window, clipped to the store and the
    // window; nothing once the window is gone.
    virtual void flush(std::span<const graphics::Rect> dirty) = 0;
    // Copies `area` of the screen as it is now into the pixels with its top-left at `at`, clipped
    // to both, through the store's own native image where it has one; false (the pixels
    // untouched) where the screen cannot be read.
    virtual bool captureScreen(graphics::Rect area, graphics::Point at) = 0;

protected:
    explicit WindowBackingStore(graphics::Surface pixels) : m_pixels(std::move(pixels)) { }

    graphics::Surface m_pixels;
};

} // namespace ondessa::platform
