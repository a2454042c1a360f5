#pragma once
// A window's backing store in plain memory: a flush copies its rectangles onto the headless
// screen and records them, as a display would show them.

#include "platform/backend/WindowBackingStore.h"
#include "platform/backend/Events.h"

namespace ondessa::platform {

class HeadlessBackend;

class HeadlessBackingStore final : public WindowBackingStore {
public:
    HeadlessBackingStore(HeadlessBackend& backend, WindowHandle window, graphics::Size size, graphics::Pixel fill);

    void flush(std::span<const graphics::Rect> dirty) override;
    bool captureScreen(graphics::Rect area, graphics::Point at) override;

private:
    HeadlessBackend& m_backend;
    WindowHandle m_window;
};

} // namespace ondessa::platform
