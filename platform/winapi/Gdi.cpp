// Desktop capture and pixel copies between device contexts.

#include "platform/winapi/WinApi.h"

#include "platform/forms/DeviceContext.h"
#include "platform/forms/Runtime.h"

#include <memory>
#include <vector>

namespace ondessa::winapi {

namespace {

// The whole screen as a device context. A copy out of it reads the screen straight into the
// target, so no screen-sized copy is kept. Where the screen cannot be read (no capture rights,
// a compositor that forbids it) it reads as black.
class ScreenContext final : public forms::DeviceContext {
public:
    // Only a copy out of the screen reads it; as a surface of its own it is black.
    graphics::Surface& surface() override
    {
        const graphics::Size size = forms::Runtime::current().screenPixels();
        m_black = graphics::Surface(size.width, size.height, graphics::kOpaque);
        return m_black;
    }
    void changed(graphics::Rect) override { } // drawing on the screen itself is not offered

    graphics::Rect copyTo(graphics::Surface& target, graphics::Rect area, graphics::Point at)
    {
        forms::Runtime& runtime = forms::Runtime::current();
        const graphics::Size size = runtime.screenPixels();
        graphics::Point placed = at;
        const graphics::Rect source = graphics::clipCopy(area, { 0, 0, size.width, size.height }, placed, target.rect());
        if (source.isEmpty())
            return {};
        const graphics::Rect touched { placed.x, placed.y, source.width, source.height };
        if (!runtime.backend().captureScreen(target, source, placed))
            target.fillRect(touched, graphics::kOpaque);
        return touched;
    }

private:
    graphics::Surface m_black;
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
    graphics::Rect touched;
    if (auto* screen = dynamic_cast<ScreenContext*>(from))
        touched = screen->copyTo(to->surface(), { sourceX, sourceY, width, height }, { x, y });
    else
        touched = to->surface().copyFrom(from->surface(), { sourceX, sourceY, width, height }, { x, y });
    to->changed(touched);
    return 1;
}

} // namespace ondessa::winapi
