// x11_present_bench: what one saver frame costs the X11 backend at 1920x1080 — presenting a
// 213x307 dirty rectangle (through shared memory and through XPutImage), an idle pollEvent()
// as the pacing loop calls it, and how evenly the frame clock beats over waitForRefresh() at
// the rate the server reports.
// Uses $DISPLAY when given --display, else starts its own Xvfb.
//
//   x11_present_bench [--display]

#include "platform/backends/x11/X11WindowSystem.h"
#include "platform/forms/FrameClock.h"
#include "tests/e2e/XvfbServer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

using namespace ondessa;
using namespace ondessa::platform;

namespace {

using Microseconds = std::chrono::duration<double, std::micro>;

// Times one way of presenting: sets up a full-screen window, then repeatedly fills a small
// rectangle and flushes it, and prints the mean. Drawing the fill is part of the figure.
void benchPresent(x11::X11WindowSystem& backend, bool sharedMemory)
{
    // Switched off before the backing store is created, and not switched back on here, so this
    // backend stays on the slower path afterwards.
    if (!sharedMemory)
        backend.disableSharedMemory();
    const ScreenMetrics metrics = backend.screenMetrics();
    const graphics::Rect screen { 0, 0, metrics.pixels.width, metrics.pixels.height };
    const WindowHandle window = backend.createWindow({ WindowKind::FullScreen, screen, "Bench" });
    backend.showWindow(window);
    auto store = backend.createBackingStore(window, metrics.pixels, 0xFF000000u);
    graphics::Surface& surface = store->pixels();
    // One full flush, waited for, so that the cost of the first whole-screen present falls outside
    // the timed loop.
    store->flush({ &screen, 1 });
    backend.synchronize();

    constexpr int kFrames = 2000;
    const auto start = Clock::now();
    for (int frame = 0; frame < kFrames; ++frame) {
        // The moduli keep the rectangle wholly on screen and need a screen larger than 213x307. At
        // 1920x1080, frame 300 lands at x = 2100 % 1707 = 393 and y = 900 % 773 = 127.
        const graphics::Rect dirty { (frame * 7) % (screen.width - 213), (frame * 3) % (screen.height - 307), 213, 307 };
        surface.fillRect(dirty, graphics::makePixel(std::uint8_t(frame), 0x80, 0x40));
        store->flush({ &dirty, 1 });
    }
    backend.synchronize(); // count the server's side too
    const double perFrame = Microseconds(Clock::now() - start).count() / kFrames;
    std::printf("present 213x307 at %dx%d via %-13s %8.1f us per frame (server included)\n", screen.width,
        screen.height, sharedMemory ? "shared memory" : "XPutImage", perFrame);
    // The store goes before the window it was created for.
    store.reset();
    backend.destroyWindow(window);
}

// Times pollEvent() on an empty queue. The printed event count shows whether something arrived
// meanwhile and disturbed the figure.
void benchIdlePoll(x11::X11WindowSystem& backend)
{
    // Events left over from earlier windows would otherwise be counted as idle calls.
    while (backend.pollEvent()) { }
    constexpr int kCalls = 3000000;
    int events = 0;
    const auto start = Clock::now();
    for (int call = 0; call < kCalls; ++call)
        events += backend.pollEvent() ? 1 : 0;
    const double perCall = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kCalls;
    std::printf("idle pollEvent()                                 %8.1f ns per call (%d events)\n", perCall, events);
}

void benchFrameClock(x11::X11WindowSystem& backend)
{
    constexpr int kFrames = 120;
    forms::FrameClock clock;
    const auto step = [&] { backend.waitForRefresh(clock.nextStep(backend.now(), backend.refreshPeriod())); };
    // An untimed step first, so the first measured period runs from beat to beat instead of from
    // an arbitrary moment.
    step();
    auto previous = Clock::now();
    double total = 0, worst = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        step();
        const auto current = Clock::now();
        const double period = Microseconds(current - previous).count();
        total += period;
        // Deviation is taken from a fixed 60 a second, not from refreshPeriod(): a period of 17000
        // us counts as 333.3.
        worst = std::max(worst, std::abs(period - 16666.7));
        previous = current;
    }
    std::printf("frame clock over %d steps                      %8.1f us mean period, %.1f us worst deviation\n",
        kFrames, total / kFrames, worst);
}

} // namespace

int main(int argc, char** argv)
{
    const bool useEnvironment = argc > 1 && std::strcmp(argv[1], "--display") == 0;
    // Declared outside the loop so that a private server outlives both backends connected to it.
    std::optional<e2e::XvfbServer> server;
    std::string display;
    if (!useEnvironment) {
        auto started = e2e::XvfbServer::start({ 1920, 1080, 24 });
        if (!started) {
            std::fprintf(stderr, "x11_present_bench: %s\n", started.error().message.c_str());
            return 1;
        }
        server.emplace(std::move(started).value());
        display = server->displayName();
    }
    // Each pass opens a fresh backend, since disabling shared memory lasts. The poll and clock
    // measurements present nothing, so they run once.
    for (const bool sharedMemory : { true, false }) {
        auto opened = x11::X11WindowSystem::open(display.empty() ? nullptr : display.c_str(), { .name = "x11_present_bench" });
        if (!opened) {
            std::fprintf(stderr, "%s\n", opened.error().message.c_str());
            return 1;
        }
        benchPresent(*opened.value(), sharedMemory);
        if (sharedMemory) {
            benchIdlePoll(*opened.value());
            benchFrameClock(*opened.value());
        }
    }
    return 0;
}
