// wayland_saver_bench: the real saver (vantor1 /s) under a private headless sway beside the same
// binary on a private Xvfb of the same size, measured from outside; nothing is added to the program.
//
//   first frame  From just before fork() to the moment the far corner's pixel (which the picture
//                cannot reach early on) turns from the desktop's white into the tint. On X11 a
//                second client reads it with 1x1 XGetImage requests back to back (~0.1 ms each);
//                on Wayland with 1x1 screencopy requests through the Wayland backend's own
//                capture, each of which waits for the compositor's next frame, so the figure may
//                be late by up to one refresh (the "poll" column says by how much at most).
//                Median of several starts.
//   steady CPU   utime + stime from /proc/PID/stat of the saver and of its display server (Xvfb,
//                or sway) over some seconds of animation, while the bench only sleeps, per second.
//
//   wayland_saver_bench PATH/TO/vantor1 [--size WxH] [--starts N] [--cpu-seconds N]
// Run as root it runs sway and the saver under the tests' account (sway refuses root).

#include "bench/common/BenchSupport.h"
#include "platform/backends/wayland/WaylandWindowSystem.h"
#include "platform/graphics/Surface.h"
#include "tests/e2e/XvfbServer.h"
#include "tests/e2e/program/TestDesktop.h"
#include "tests/e2e/wayland/HeadlessCompositor.h"
#include "tests/support/TestIdentity.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

using namespace ondessa::e2e;
using namespace ondessa::bench;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

namespace {

constexpr const char* kProgram = "wayland_saver_bench";
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kTint = 0xAAD2FA;

struct Options {
    std::string saver;
    int width = 1920;
    int height = 1080;
    int starts = 5;
    int cpuSeconds = 10;
};

// One display the saver runs on: how to start it there and how to read one of its pixels.
struct SaverDisplay {
    std::string label;
    pid_t server = -1;
    std::function<ProgramLaunch()> launch;
    std::function<std::uint32_t(int x, int y)> pixel;
};

struct Figures {
    std::vector<double> firstFrameMs;
    std::vector<double> pollMs; // time between the last white reading and the first tinted one
    double saverCpuMsPerSecond = 0;
    double serverCpuMsPerSecond = 0;
};

Figures measure(const SaverDisplay& display, const Options& options)
{
    Figures figures;
    const int farX = options.width - 10;
    const int farY = options.height - 10;
    for (int start = 0; start < options.starts; ++start) {
        if (display.pixel(farX, farY) != kWhite)
            fail(kProgram, display.label + ": the desktop is not white before the start");
        auto started = ProgramProcess::start(display.launch());
        if (!started)
            fail(kProgram, started.error().message);
        ProgramProcess& saver = started.value();
        Clock::time_point lastWhite = saver.startedAt();
        std::optional<Clock::time_point> tinted;
        while (!tinted && Clock::now() - saver.startedAt() < 20s && saver.running()) {
            const std::uint32_t value = display.pixel(farX, farY);
            const Clock::time_point seen = Clock::now();
            if (value == kTint)
                tinted = seen;
            else
                lastWhite = seen;
        }
        if (!tinted)
            fail(kProgram, display.label + ": the tinted desktop never showed");
        figures.firstFrameMs.push_back(Milliseconds(*tinted - saver.startedAt()).count());
        figures.pollMs.push_back(Milliseconds(*tinted - lastWhite).count());

        if (start + 1 == options.starts) {
            std::this_thread::sleep_for(2s); // past the start's own work
            const double saverBefore = cpuSeconds(saver.processId());
            const double serverBefore = cpuSeconds(display.server);
            std::this_thread::sleep_for(std::chrono::seconds(options.cpuSeconds));
            figures.saverCpuMsPerSecond = (cpuSeconds(saver.processId()) - saverBefore) * 1000 / options.cpuSeconds;
            figures.serverCpuMsPerSecond = (cpuSeconds(display.server) - serverBefore) * 1000 / options.cpuSeconds;
        }
        saver.kill();
        const auto gone = [&] { return display.pixel(farX, farY) == kWhite; };
        for (const Clock::time_point giveUp = Clock::now() + 5s; !gone() && Clock::now() < giveUp;)
            std::this_thread::sleep_for(20ms);
    }
    return figures;
}

void print(const std::string& label, const Figures& figures)
{
    std::printf("%-16s %10.1f ms %8.1f ms %12.1f %14.1f\n", label.c_str(), median(figures.firstFrameMs),
        median(figures.pollMs), figures.saverCpuMsPerSecond, figures.serverCpuMsPerSecond);
}

Options parse(int argc, char** argv)
{
    Options options;
    if (argc < 2 || argv[1][0] == '-')
        fail(kProgram, "usage: wayland_saver_bench PATH/TO/vantor1 [--size WxH] [--starts N] [--cpu-seconds N]");
    options.saver = argv[1];
    for (int index = 2; index + 1 < argc; index += 2) {
        const std::string name = argv[index];
        if (name == "--size" && std::sscanf(argv[index + 1], "%dx%d", &options.width, &options.height) == 2)
            continue;
        if (name == "--starts")
            options.starts = parsePositive(kProgram, argv[index + 1]);
        else if (name == "--cpu-seconds")
            options.cpuSeconds = parsePositive(kProgram, argv[index + 1]);
        else
            fail(kProgram, "unknown option " + name);
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    std::printf("%s: %s, %dx%d, %d starts, steady CPU over %d s, load %s\n", kProgram, options.saver.c_str(),
        options.width, options.height, options.starts, options.cpuSeconds, loadAverage().c_str());
    std::printf("%-16s %13s %11s %12s %14s\n", "", "first frame", "poll", "saver ms/s", "server ms/s");

    {
        auto server = XvfbServer::start({ options.width, options.height, 24 });
        if (!server)
            fail(kProgram, server.error().message);
        auto desktop = TestDesktop::open(server.value().displayName());
        if (!desktop)
            fail(kProgram, desktop.error().message);
        desktop.value().paintSolid(kWhite);
        const SaverDisplay x11 { "X11 (Xvfb)", server.value().processId(),
            [&] { return ProgramLaunch { options.saver, { "/s" }, server.value().displayName() }; },
            [&](int x, int y) { return desktop.value().pixel(x, y); } };
        print(x11.label, measure(x11, options));
    }

    auto sway = HeadlessCompositor::start({ .outputs = { { "HEADLESS-1", 0, 0, options.width, options.height, kWhite } } });
    if (!sway)
        fail(kProgram, sway.error().message);
    auto windowSystem = ondessa::platform::wayland::WaylandWindowSystem::open(
        sway.value()->socketPath().c_str(), ondessa::testing_support::testIdentity());
    if (!windowSystem)
        fail(kProgram, windowSystem.error().message);
    ondessa::graphics::Surface probe(1, 1);
    const SaverDisplay wayland { "Wayland (sway)", sway.value()->processId(),
        [&] { return sway.value()->clientLaunch(options.saver, { "/s" }); },
        [&](int x, int y) {
            if (!windowSystem.value()->captureScreen(probe, { x, y, 1, 1 }, { 0, 0 }))
                return 0xFFFFFFFFu;
            return probe.pixel(0, 0) & 0xFFFFFFu;
        } };
    print(wayland.label, measure(wayland, options));
    return 0;
}
