#pragma once
// Reading the test server's screen from a test: a failed read is the test's failure, and the
// checks that follow see a value no real pixel has instead of stopping halfway.

#include <gtest/gtest.h>

#include "tests/e2e/XTestDriver.h"
#include "tests/e2e/program/TestDesktop.h"

#include <chrono>

namespace ondessa::e2e {

// The test desktops are white; through the saver's glass white reads as kTint.
inline constexpr std::uint32_t kWhite = 0xFFFFFF;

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

// The right edge of what on the screen is not `background`, and when it was read: the bouncing
// picture moves 3 pixels right a step until it meets the screen's right edge, so two of these a
// known time apart count its steps.
struct PictureEdge {
    int right = 0;
    std::chrono::steady_clock::time_point at; // the middle of the read
};

inline PictureEdge readPictureEdge(TestDesktop& desktop, std::uint32_t background)
{
    const auto before = std::chrono::steady_clock::now();
    const ScreenImage image = readScreen(desktop);
    const auto after = std::chrono::steady_clock::now();
    return { boxOfPixelsOtherThan(image, background).right, before + (after - before) / 2 };
}

// Steps a second between two reads.
inline double stepsPerSecond(const PictureEdge& first, const PictureEdge& last)
{
    return (last.right - first.right) / 3.0 / std::chrono::duration<double>(last.at - first.at).count();
}

} // namespace ondessa::e2e
