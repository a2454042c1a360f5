#pragma once
// Twips, the unit of every position and size the program uses (1/1440 inch), against screen
// pixels. This is the one conversion, with one rounding rule, that every drawing call uses.

#include "platform/forms/VbTypes.h"

namespace ondessa::forms {

struct TwipScale {
    float twipsPerPixelX = 15;
    float twipsPerPixelY = 15;

    int toPixelsX(double twips) const { return clampedPixels(twips / twipsPerPixelX); }
    int toPixelsY(double twips) const { return clampedPixels(twips / twipsPerPixelY); }
    float toTwipsX(double pixels) const { return float(pixels * twipsPerPixelX); }
    float toTwipsY(double pixels) const { return float(pixels * twipsPerPixelY); }

    static TwipScale fromDotsPerInch(float dpiX, float dpiY) { return { 1440.0f / dpiX, 1440.0f / dpiY }; }

private:
    // Far beyond any screen, but inside int, so a wild coordinate clips instead of overflowing.
    static int clampedPixels(double pixels)
    {
        constexpr double kLimit = 1 << 28;
        return int(roundHalfEven(pixels < -kLimit ? -kLimit : pixels > kLimit ? kLimit : pixels));
    }
};

} // namespace ondessa::forms
