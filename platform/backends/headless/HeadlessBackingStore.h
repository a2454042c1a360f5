#pragma once
// A window's backing store in plain memory: a flush copies its rectangles onto the headless
// screen and records them, as a display would show them. With HeadlessOptions::holdsCaptures a
// capture of the whole store is held apart, masked and shown from there until the pixels are
// asked for, as the X11 backend does in the server. With HeadlessOptions::keepsPicturesApart the
// latest picture drawn is kept apart and shown over the pixels, as the X11 backend shows it from
// the server.

#include "platform/backend/WindowBackingStore.h"
#include "platform/backend/Events.h"

namespace ondessa::platform {

class HeadlessBackend;

class HeadlessBackingStore final : public WindowBackingStore {
public:
    HeadlessBackingStore(HeadlessBackend& backend, WindowHandle window, graphics::Size size, graphics::Pixel fill);

    void flush(std::span<const graphics::Rect> dirty) override;
    bool captureScreen(graphics::Rect area, graphics::Point at) override;

protected:
    bool keepsPicturesApart() const override;
    void fetchPixels() override;
    std::function<graphics::Surface()> keepHeldCopy() override;

private:
    graphics::Surface heldAndMasked() const;

    HeadlessBackend& m_backend;
    WindowHandle m_window;
    graphics::Surface m_held;
};

} // namespace ondessa::platform
