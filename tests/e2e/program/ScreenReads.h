#pragma once
// Reading the test server's screen from a test: a failed read is the test's failure, and the
// checks that follow see a value no real pixel has instead of stopping halfway.

#include <gtest/gtest.h>

#include "tests/e2e/XTestDriver.h"
#include "tests/e2e/program/TestDesktop.h"

namespace ondessa::e2e {

// The pixel at x, y as 0xRRGGBB; 0xFFFFFFFF, which no pixel is, where it cannot be read.
inline std::uint32_t pixelAt(XTestDriver& driver, int x, int y)
{
    const auto value = driver.pixel(x, y);
    return value ? value.value() : 0xFFFFFFFFu;
}

// The whole screen; an empty image and a test failure where it cannot be read.
inline ScreenImage readScreen(TestDesktop& desktop)
{
    auto image = desktop.capture();
    if (!image) {
        ADD_FAILURE() << image.error().message;
        return {};
    }
    return std::move(image).value();
}

} // namespace ondessa::e2e
