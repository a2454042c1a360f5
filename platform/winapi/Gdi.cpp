// Desktop capture and pixel copies between device contexts.

#include "platform/winapi/WinApi.h"

#include "platform/forms/DeviceContext.h"
#include "platform/forms/Runtime.h"

#include <memory>
#include <vector>

namespace ondessa::winapi {

namespace {

// The whole screen as a device context. It holds no pixels: a copy out of it asks the backend
// to capture straight into the destination, so no screen-sized buffer stands in between.
// Drawing on the screen itself is not offered.
class ScreenContext final : public forms::DeviceContext {
public:
    graphics::Surface& surface() override { return m_none; }
    void changed(graphics::Rect) override { }

    // Where the screen cannot be read (no capture rights, a compositor that forbids it) the
    // area reads as black.
    graphics::Rect copyInto(forms::DeviceContext& target, graphics::Rect from, graphics::Point to) override
    {
        const graphics::Size screen = forms::Runtime::current().screenPixels();
        graphics::Point placed = to;
        const graphics::Rect source = graphics::clipCopy(from, { 0, 0, screen.width, screen.height }, placed, target.bounds());
        if (source.isEmpty())
            return {};
        const graphics::Rect touched { placed.x, placed.y, source.width, source.height };
        if (!target.captureScreen(source, placed))
            target.surface().fillRect(touched, graphics::kOpaque);
        return touched;
    }

private:
    graphics::Surface m_none;
};

// The desktop's contexts the program has asked for and not released yet.
struct ScreenContexts {
    std::vector<std::unique_ptr<ScreenContext>> live;
};

std::vector<std::unique_ptr<ScreenContext>>& screenContexts()
{
    return forms::Runtime::current().layerState<ScreenContexts>().live;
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
    const graphics::Rect area { sourceX, sourceY, width, height };
    to->changed(from->copyInto(*to, area, { x, y }));
    return 1;
}

} // namespace ondessa::winapi
