#pragma once
// A drawing target that operating-system style calls (BitBlt and friends) can reach through a
// handle: a surface plus a way to tell its owner which pixels changed. Live contexts are
// registered, so a stale or made-up handle is recognised instead of followed.

#include "platform/graphics/Surface.h"

namespace ondessa::forms {

class DeviceContext {
public:
    DeviceContext();
    virtual ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // The pixels drawing lands in. A context may fill them lazily (the screen's is captured
    // when first read), so callers fetch them right before they use them.
    virtual graphics::Surface& surface() = 0;
    // Where its pixels lie, known without making or fetching them.
    virtual graphics::Rect bounds() { return surface().rect(); }
    virtual void changed(graphics::Rect area) = 0;
    // Copies `area` of the screen into surface() at `at`, clipped to both; false (the pixels
    // untouched) where the screen cannot be read. A context over a window's backing store
    // captures straight into it.
    virtual bool captureScreen(graphics::Rect area, graphics::Point at);
    // Copies `area` of this context's pixels into `target` at `at`, each pixel keeping its place
    // where the area sticks out; returns the rectangle of `target` written. The screen's context
    // overrides it to capture straight into the target.
    virtual graphics::Rect copyInto(DeviceContext& target, graphics::Rect area, graphics::Point at);

    // The live context behind a handle value, or nullptr.
    static DeviceContext* fromHandle(const void* handle);
};

} // namespace ondessa::forms
