// saver_run_bench: the real saver (vantor1 /S) on a private 1920x1080 Xvfb, measured from
// outside; nothing is added to the program.
//
//   first frame  From just before fork() to the moment the root window's pixel in the far corner
//                (which the picture cannot reach early on) turns from the desktop's white into
//                the tint. The bench polls that pixel with 1x1 XGetImage requests back to back
//                (one round trip, ~0.1 ms) and also reports when the full-screen window mapped
//                (MapNotify on the root, seen on the same connection). Median of several starts.
//   steps/s      The picture moves 45 twips = exactly 3 pixels right per step until it bounces
//                off the right edge (after ~9.5 s at 1920 wide), so the right edge of everything
//                that is not the tint, read from two full screenshots taken seconds apart, counts
//                the steps in between.
//   CPU          utime + stime from /proc/PID/stat of the saver and of Xvfb over the 20 s after
//                the second screenshot (the bench itself sleeps then), per second of animation.
//   peak RSS     VmHWM from /proc/PID/status just before the saver is stopped.
//
//   saver_run_bench PATH/TO/vantor1 [--seconds N] [--cpu-seconds N] [--starts N]

#include "bench/common/BenchSupport.h"
#include "tests/e2e/XTestDriver.h"
#include "tests/e2e/XvfbServer.h"
#include "tests/e2e/program/ProgramProcess.h"
#include "tests/e2e/program/TestDesktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ondessa::e2e;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

namespace {

using namespace ondessa::bench;
constexpr const char* kProgram = "saver_run_bench";

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kTint = 0xAAD2FA;
constexpr int kPictureWidth = 213;
constexpr int kStepPixels = 3;

// utime + stime of a process, in seconds.
double cpuSeconds(pid_t processId)
{
    std::ifstream file("/proc/" + std::to_string(processId) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields we want follow its closing parenthesis.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) { // field 3 is the state
        if (index == 14)
            utime = std::stoull(field);
        if (index == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

long statusKilobytes(pid_t processId, const char* key)
{
    std::ifstream file("/proc/" + std::to_string(processId) + "/status");
    for (std::string line; std::getline(file, line);)
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

struct Startup {
    double mappedMs = -1;
    double firstFrameMs = -1;
    double pollResolutionMs = 0; // time between the last white and the first tinted reading
};

// Polls until the far corner shows the tint; notes when a screen-sized window mapped.
Startup watchStartup(Display* display, const ProgramProcess& saver)
{
    Startup result;
    Clock::time_point lastWhite = saver.startedAt();
    const Clock::time_point giveUp = Clock::now() + 10s;
    while (Clock::now() < giveUp) {
        const std::uint32_t value = rootPixel(display, kWidth - 10, kHeight - 10);
        const Clock::time_point seen = Clock::now();
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && result.mappedMs < 0) {
                XWindowAttributes attributes {};
                if (XGetWindowAttributes(display, event.xmap.window, &attributes) && attributes.width == kWidth
                    && attributes.height == kHeight)
                    result.mappedMs = Milliseconds(seen - saver.startedAt()).count();
            }
        }
        if (value == kTint) {
            result.firstFrameMs = Milliseconds(seen - saver.startedAt()).count();
            result.pollResolutionMs = Milliseconds(seen - lastWhite).count();
            return result;
        }
        lastWhite = seen;
    }
    fail(kProgram, "the tinted desktop never showed");
}

struct Edge {
    int right = 0;
    Clock::time_point at; // the middle of the capture
};

Edge pictureRightEdge(TestDesktop& desktop)
{
    const Clock::time_point before = Clock::now();
    auto image = desktop.capture();
    const Clock::time_point after = Clock::now();
    if (!image)
        fail(kProgram, image.error().message);
    const PixelBox box = boxOfPixelsOtherThan(image.value(), kTint);
    if (box.isEmpty())
        fail(kProgram, "no picture on the screen");
    return { box.right, before + (after - before) / 2 };
}

void stopSaver(XTestDriver& driver, ProgramProcess& saver, int& status)
{
    driver.moveTo(kWidth / 2, kHeight / 2);
    driver.moveBy(50, 50);
    const std::optional<int> ended = saver.waitForExit(5000ms);
    status = ended ? *ended : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        fail(kProgram, "usage: saver_run_bench PATH/TO/vantor1 [--seconds N] [--cpu-seconds N] [--starts N]");
    const std::string program = argv[1];
    int seconds = 7; // must end before the picture reaches the right edge (~9.5 s)
    int starts = 5;
    int cpuSpan = 20;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::min(8, parsePositive(kProgram, argv[i + 1]));
        else if (std::strcmp(argv[i], "--cpu-seconds") == 0)
            cpuSpan = parsePositive(kProgram, argv[i + 1]);
        else if (std::strcmp(argv[i], "--starts") == 0)
            starts = parsePositive(kProgram, argv[i + 1]);
        else
            fail(kProgram, std::string("unknown option ") + argv[i]);
    }

    auto server = XvfbServer::start({ kWidth, kHeight, 24 });
    if (!server)
        fail(kProgram, server.error().message);
    const std::string display = server.value().displayName();
    auto desktop = TestDesktop::open(display);
    auto driver = XTestDriver::connect(display);
    if (!desktop || !driver)
        fail(kProgram, "cannot connect to " + display);
    desktop.value().paintSolid(kWhite);
    Display* watcher = desktop.value().display(); // its root selection reports MapNotify

    // Starts: the process from fork() to its first tinted frame.
    std::vector<double> mapped;
    std::vector<double> firstFrames;
    double resolution = 0;
    for (int run = 0; run < starts; ++run) {
        desktop.value().paintSolid(kWhite);
        XSync(watcher, True); // drop old notifications
        driver.value().moveTo(kWidth / 2, kHeight / 2);
        auto saver = ProgramProcess::start({ program, { "/S" }, display, {} });
        if (!saver)
            fail(kProgram, saver.error().message);
        const Startup startup = watchStartup(watcher, saver.value());
        mapped.push_back(startup.mappedMs);
        firstFrames.push_back(startup.firstFrameMs);
        resolution = std::max(resolution, startup.pollResolutionMs);
        int status = 0;
        stopSaver(driver.value(), saver.value(), status);
        if (status != 0)
            fail(kProgram, "the saver ended with status " + std::to_string(status));
        if (!driver.value().waitForWindowGone("", 5000ms))
            fail(kProgram, "the saver's window stayed");
    }

    // One long run: steps, CPU and memory while animating.
    desktop.value().paintSolid(kWhite);
    driver.value().moveTo(kWidth / 2, kHeight / 2);
    auto saver = ProgramProcess::start({ program, { "/S" }, display, {} });
    if (!saver)
        fail(kProgram, saver.error().message);
    watchStartup(watcher, saver.value());
    std::this_thread::sleep_for(500ms);
    const pid_t saverId = saver.value().processId();
    const pid_t serverId = server.value().processId();

    const Edge first = pictureRightEdge(desktop.value());
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const Edge last = pictureRightEdge(desktop.value());

    // CPU after the screenshots, over a longer stretch: /proc counts in 10 ms ticks.
    const double saverCpuStart = cpuSeconds(saverId);
    const double serverCpuStart = cpuSeconds(serverId);
    const Clock::time_point cpuStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(cpuSpan));
    const double saverCpu = cpuSeconds(saverId) - saverCpuStart;
    const double serverCpu = cpuSeconds(serverId) - serverCpuStart;
    const double cpuWall = std::chrono::duration<double>(Clock::now() - cpuStart).count();
    const long peakKilobytes = statusKilobytes(saverId, "VmHWM:");
    int status = 0;
    stopSaver(driver.value(), saver.value(), status);

    const double steps = double(last.right - first.right) / kStepPixels;
    const double stepRate = steps / std::chrono::duration<double>(last.at - first.at).count();
    const double saverPercent = 100 * saverCpu / cpuWall;
    const double serverPercent = 100 * serverCpu / cpuWall;
    const double firstFrame = median(firstFrames);
    const double peakMegabytes = double(peakKilobytes) / 1024;

    const auto verdict = [](bool met) { return met ? "ok" : "MISSED"; };
    std::printf("vantor1 /S on Xvfb %dx%d (%d starts; steps over %d s, CPU over %d s)\n", kWidth, kHeight, starts, seconds, cpuSpan);
    std::printf("%-34s %12s %12s %8s\n", "figure", "measured", "target", "");
    std::printf("%-34s %9.1f ms %12s %8s\n", "window mapped after start (median)", median(mapped), "", "");
    std::printf("%-34s %9.1f ms %12s %8s\n", "first frame after start (median)", firstFrame, "<= 100 ms", verdict(firstFrame <= 100));
    std::printf("%-34s %9.1f ms %12s %8s\n", "  slowest start", *std::max_element(firstFrames.begin(), firstFrames.end()), "", "");
    std::printf("%-34s %9.2f ms %12s %8s\n", "  poll resolution (worst)", resolution, "", "");
    std::printf("%-34s %12.1f %12s %8s\n", "steps per second", stepRate, "60 +- 2", verdict(stepRate >= 58 && stepRate <= 62));
    std::printf("%-34s %10.2f %% %12s %8s\n", "CPU of one core: saver", saverPercent, "", "");
    std::printf("%-34s %10.2f %% %12s %8s\n", "CPU of one core: Xvfb", serverPercent, "", "");
    std::printf("%-34s %10.2f %% %12s %8s\n", "CPU of one core: saver + Xvfb", saverPercent + serverPercent, "<= 1 %",
        verdict(saverPercent + serverPercent <= 1.0));
    std::printf("%-34s %9.1f MB %12s %8s\n", "peak RSS of the saver (VmHWM)", peakMegabytes, "<= 40 MB", verdict(peakMegabytes <= 40));
    std::printf("%-34s %12d %12s %8s\n", "exit status after a pointer jump", status, "0", verdict(status == 0));
    return 0;
}
