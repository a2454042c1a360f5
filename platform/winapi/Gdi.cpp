// Desktop capture and pixel copies between device contexts.

#include "platform/winapi/WinApi.h"

#include "platform/forms/DeviceContext.h"
#include "platform/forms/Runtime.h"

#include <memory>
#include <vector>

namespace ondessa::winapi {

namespace {

// The whole screen as a device context. Its pixels are read afresh for every copy out of it
// and not kept, so a full-screen capture lives only as long as the copy takes. Where the
// screen cannot be read (no capture rights, a compositor that forbids it) it reads as black.
class ScreenContext final : public forms::DeviceContext {
public:
    graphics::Surface& surface() override
    {
        forms::Runtime& runtime = forms::Runtime::current();
        if (!runtime.backend().captureScreen(m_pixels)) {
            const graphics::Size size = runtime.screenPixels();
            m_pixels = graphics::Surface(size.width, size.height, graphics::kOpaque);
        }
        return m_pixels;
    }
    void changed(graphics::Rect) override { } // drawing on the screen itself is not offered
    void finishedReading() { m_pixels = {}; }

private:
    graphics::Surface m_pixels;
};

std::vector<std::unique_ptr<ScreenContext>>& screenContexts()
{
    static std::vector<std::unique_ptr<ScreenContext>> contexts;
    return contexts;
}

} // namespace

HWND GetDesktopWindow()
{
    return kDesktopWindow;
}

HDC GetDC(HWND window)
{
    if (window != kDesktopWindow)
        return nullptr; // the program asks only for the desktop's
    return screenContexts().emplace_back(std::make_unique<ScreenContext>()).get();
}

int ReleaseDC(HWND window, HDC dc)
{
    auto& contexts = screenContexts();
    for (auto it = contexts.begin(); it != contexts.end(); ++it) {
        if (it->get() == dc && window == kDesktopWindow) {
            contexts.erase(it);
            return 1;
        }
    }
    return 0;
}

BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop)
{
    forms::DeviceContext* to = forms::DeviceContext::fromHandle(target);
    forms::DeviceContext* from = forms::DeviceContext::fromHandle(source);
    if (!to || !from || rop != SRCCOPY || width < 0 || height < 0)
        return 0;
    const graphics::Rect touched = to->surface().copyFrom(from->surface(), { sourceX, sourceY, width, height }, { x, y });
    to->changed(touched);
    if (auto* screen = dynamic_cast<ScreenContext*>(from))
        screen->finishedReading();
    return 1;
}

} // namespace ondessa::winapi
