/*
 * Runs the screen saver's Main in this process against a 1024 by 768 headless backend and copies
 * the last window's presented surface into a ScreenImage.
 */
#include "tests/e2e/program/HeadlessDialog.h"

#include "platform/backends/headless/HeadlessBackend.h"
#include "platform/backends/headless/HeadlessSystemServices.h"
#include "platform/forms/Runtime.h"
#include "startup/modScreenSaver.h"
#include "tests/support/TestIdentity.h"

namespace ondessa::e2e {

ScreenImage headlessDialogImage()
{
    ondessa::platform::HeadlessBackend backend({ .screen = { 1024, 768 } });
    ondessa::platform::HeadlessSystemServices services;
    ondessa::forms::Runtime runtime(backend, services, ondessa::testing_support::testIdentity(), "/C");
    ondessa::modScreenSaver::Main();
    runtime.doEvents();
    const ondessa::graphics::Surface& shown = backend.window(backend.lastWindow())->presented;
    ScreenImage image;
    image.width = shown.width();
    image.height = shown.height();
    // Row by row, so pixel (x, y) lands at index y * width + x; the mask keeps the low 24 bits,
    // 0xFF102030 becoming 0x102030.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            image.pixels.push_back(shown.pixel(x, y) & 0xFFFFFFu);
    return image;
}

} // namespace ondessa::e2e
