// Desktop capture and pixel copies between device contexts.

#include "platform/winapi/WinApi.h"

#include "platform/forms/DeviceContext.h"
#include "platform/forms/Runtime.h"

#include <memory>
#include <vector>

namespace ondessa::winapi {

namespace {

// The whole screen as a device context. Its pixels are captured when first read; where the
// screen cannot be read (no capture rights, a compositor that forbids it) they are black.
class ScreenContext final : public forms::DeviceContext {
public:
    graphics::Surface& surface() override
    {
        if (!m_captured) {
            m_captured = true;
            forms::Runtime& runtime = forms::Runtime::current();
            if (!runtime.backend().captureScreen(m_pixels)) {
                const graphics::Size size = runtime.screenPixels();
                m_pixels = graphics::Surface(size.width, size.height, graphics::kOpaque);
            }
        }
        return m_pixels;
    }
    void changed(graphics::Rect) override { } // drawing on the screen itself is not offered

private:
    bool m_captured = false;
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
    return 1;
}

} // namespace ondessa::winapi
