// Copies out of the desktop's device context: the screen is captured straight into the target,
// and a source rectangle sticking out of the screen keeps each pixel's place, as BitBlt does.

#include "platform/backends/headless/HeadlessBackend.h"
#include "platform/backends/headless/HeadlessSystemServices.h"
#include "platform/forms/DeviceContext.h"
#include "platform/forms/Runtime.h"
#include "platform/winapi/WinApi.h"
#include "tests/support/TestCaseName.h"
#include "tests/support/TestIdentity.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ondessa {
namespace {

using graphics::makePixel;
using graphics::Pixel;
using graphics::Rect;

constexpr Pixel kBackground = makePixel(0, 0, 0);

// A drawing target of the test's own, reachable through its handle like a form's.
class SurfaceContext final : public forms::DeviceContext {
public:
    graphics::Surface& surface() override { return pixels; }
    void changed(Rect area) override { changedArea = area; }

    graphics::Surface pixels { 20, 20, kBackground };
    Rect changedArea;
};

// A 10 x 10 screen whose every pixel is different.
graphics::Surface patternedDesktop()
{
    graphics::Surface desktop(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            desktop.setPixel(x, y, makePixel(std::uint8_t(x + 1), std::uint8_t(y + 1), 200));
    return desktop;
}

struct CaptureCase {
    const char* what;
    Rect from; // on the screen
    graphics::Point to;
    Rect touched;
};

class DesktopCapture : public testing::TestWithParam<CaptureCase> { };

TEST_P(DesktopCapture, EachScreenPixelLandsWhereItWouldHaveGone)
{
    const CaptureCase& c = GetParam();
    const graphics::Surface desktop = patternedDesktop();
    platform::HeadlessBackend backend({ .screen = { 10, 10 }, .desktop = desktop });
    platform::HeadlessSystemServices services;
    forms::Runtime runtime(backend, services, testing_support::testIdentity(), "");
    SurfaceContext target;
    const winapi::HDC screen = winapi::GetDC(winapi::GetDesktopWindow());

    EXPECT_EQ(winapi::BitBlt(&target, c.to.x, c.to.y, c.from.width, c.from.height, screen, c.from.x, c.from.y, winapi::SRCCOPY), 1);
    EXPECT_EQ(target.changedArea, c.touched) << c.what;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const Pixel expected = c.touched.contains({ x, y }) ? desktop.pixel(x - c.to.x + c.from.x, y - c.to.y + c.from.y) : kBackground;
            ASSERT_EQ(target.pixels.pixel(x, y), expected) << c.what << ": at " << x << "," << y;
        }
    winapi::ReleaseDC(winapi::GetDesktopWindow(), screen);
}

INSTANTIATE_TEST_SUITE_P(Cases, DesktopCapture,
    testing::Values(CaptureCase { "the whole screen", { 0, 0, 10, 10 }, { 2, 2 }, { 2, 2, 10, 10 } },
        CaptureCase { "sticking out left of and above the screen", { -3, -2, 8, 8 }, { 4, 4 }, { 7, 6, 5, 6 } },
        CaptureCase { "sticking out right of and below the screen", { 6, 7, 8, 8 }, { 0, 0 }, { 0, 0, 4, 3 } },
        CaptureCase { "larger than the screen and off the target", { -5, -5, 30, 30 }, { -7, -8 }, { 0, 0, 8, 7 } }),
    [](const testing::TestParamInfo<CaptureCase>& testCase) { return testing_support::caseName(testCase.param.what); });

} // namespace
} // namespace ondessa
