// saver_run_bench: the real saver (vantor1 /S) on a private Xvfb of the size and depth asked
// for (1920x1080x24 by default), measured from outside; nothing is added to the program.
//
//   first frame  From just before fork() to the moment the root window's pixel in the far corner
//                (which the picture cannot reach early on) turns from the desktop's white into
//                the tint, as a second client reads it back from the X server. The bench polls
//                that pixel with 1x1 XGetImage requests back to back (one round trip, ~0.1 ms)
//                and also reports when the full-screen window mapped (MapNotify on the root,
//                seen on the same connection). Median of several starts.
//   faults       Minor page faults of the saver (/proc/PID/stat) read as the first frame is
//                seen, median of the starts: memory touched fresh on the way to that frame; with
//                the X server's faults over the same time and the saver's processor time
//                (/proc/PID/schedstat), which a loaded machine stretches less than the wall clock.
//   steps/s      The picture moves 45 twips = exactly 3 pixels right per step until it bounces
//                off the right edge (after ~9.5 s at 1920 wide), so the right edge of everything
//                that is not the tint, read from two full screenshots taken seconds apart, counts
//                the steps in between.
//   CPU          utime + stime from /proc/PID/stat of the saver and of Xvfb over the 20 s after
//                the second screenshot (the bench itself sleeps then), per second of animation.
//   peak RSS     VmHWM from /proc/PID/status just before the saver is stopped.
//   bounce floor bounce_floor, a minimal client that animates a 213x307 picture the server's way
//                (a pixmap copied to the next place of a bounce in a full-screen window 60 times
//                a second). Its CPU and Xvfb's are read as the saver's are, over half the span
//                before the saver's long run and half after it, so a load that rises or falls
//                meanwhile falls on both alike; then the two take --cpu-rounds - 1 further
//                turns of --cpu-seconds each, and the median rounds (saver + Xvfb against
//                bounce_floor + Xvfb) are compared: single spans here wander by a third.
//   floor        tint_floor, a minimal client that shows the tinted desktop the server's way (the
//                root copied into a pixmap, tinted there by a GXand fill, shown as a window's
//                background), started and watched exactly as the saver is, the two taking turns,
//                so both see the same machine. The saver's first frame is compared with it.
//   rotation     VmHWM once all nine pictures have shown: the saver runs 275 s of its own time
//                with libfaketime (from Debian's faketime) speeding its clocks up, which the
//                X11 backend's timer clock (CLOCK_MONOTONIC_COARSE) and its sleeps follow.
//
//   With --wine PATH/TO/vantor1.scr the Windows build is measured the same way after the native
//   one, on the same server, under Wine in a private prefix booted beforehand ("after Wine is
//   up"); its CPU line adds the prefix's wineserver. With --wine-floor PATH/TO/win32_saver_floor.exe
//   as well, the Windows floor (a program of the saver's shape doing the least it can) takes
//   turns with the .scr, under the same Wine: first frames, then rounds of processor time of
//   program + wineserver + Xvfb, and the wineserver requests each makes per frame, counted from
//   a short run with WINEDEBUG=+server (one trace line per request) over two seconds of
//   animation at 60 frames a second; the two are printed side by side.
//
//   With --refresh HZ the screen's one output shows a mode of that refresh rate before anything
//   starts (Xvfb's own mode reports none, which the saver takes for 60 Hz): the steps per second
//   are the saver's at that rate, natively and under Wine, which reads the mode as it boots.
//
//   saver_run_bench PATH/TO/vantor1 [--wine PATH/TO/vantor1.scr [--wine-floor PATH/TO/floor.exe]]
//                   [--size WxH] [--depth 16|24] [--seconds N] [--cpu-seconds N] [--starts N]
//                   [--cpu-rounds N] [--rotation-speed N (0: none)] [--refresh HZ] [--skip-native]

#include "bench/common/BenchSupport.h"
#include "tests/e2e/XTestDriver.h"
#include "tests/e2e/XvfbServer.h"
#include "tests/e2e/program/ProgramProcess.h"
#include "tests/e2e/program/TestDesktop.h"
#include "tests/e2e/wine/WinePrefix.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <glob.h>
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

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr int kPictureWidth = 213;
constexpr int kStepPixels = 3;

long statusKilobytes(pid_t processId, const char* key)
{
    std::ifstream file("/proc/" + std::to_string(processId) + "/status");
    for (std::string line; std::getline(file, line);)
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

struct BenchScreen {
    int width = 1920;
    int height = 1080;
    int depth = 24;
    std::uint32_t tint = kTint; // as the screen shows it
};

struct Startup {
    double mappedMs = -1;
    double firstFrameMs = -1;
    double pollResolutionMs = 0; // time between the last white and the first tinted reading
    double minorFaults = 0; // of the saver, when the first frame was seen
    double cpuMs = 0; // the saver's time on a processor by then
    double serverFaults = 0; // of the X server since just before the start
};

// Time the process's main thread has spent on a processor, from the scheduler's own count (ns),
// which a busy machine does not stretch as it stretches the wall clock.
double runMilliseconds(pid_t processId)
{
    std::ifstream file("/proc/" + std::to_string(processId) + "/schedstat");
    double nanoseconds = 0;
    file >> nanoseconds;
    return nanoseconds / 1e6;
}

// Polls until the far corner shows the tint; notes when a screen-sized window mapped.
Startup watchStartup(TestDesktop& desktop, const BenchScreen& screen, const ProgramProcess& saver, pid_t serverId = -1,
    double serverFaultsBefore = 0)
{
    Display* display = desktop.display();
    Startup result;
    Clock::time_point lastWhite = saver.startedAt();
    const Clock::time_point giveUp = Clock::now() + 30s; // a loaded machine may take that long to start Wine
    while (Clock::now() < giveUp) {
        const std::uint32_t value = desktop.pixel(screen.width - 10, screen.height - 10);
        const Clock::time_point seen = Clock::now();
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && result.mappedMs < 0) {
                // A window may be gone again by the time we ask (a loaded machine): not ours to fail on.
                XWindowAttributes attributes {};
                const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
                const bool found = XGetWindowAttributes(display, event.xmap.window, &attributes);
                XSetErrorHandler(previous);
                if (found && attributes.width == screen.width && attributes.height == screen.height)
                    result.mappedMs = Milliseconds(seen - saver.startedAt()).count();
            }
        }
        if (value == screen.tint) {
            result.minorFaults = statNumber(statFields(saver.processId()), 10);
            result.cpuMs = runMilliseconds(saver.processId());
            if (serverId > 0)
                result.serverFaults = statNumber(statFields(serverId), 10) - serverFaultsBefore;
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

Edge pictureRightEdge(TestDesktop& desktop, const BenchScreen& screen)
{
    const Clock::time_point before = Clock::now();
    auto image = desktop.capture();
    const Clock::time_point after = Clock::now();
    if (!image)
        fail(kProgram, image.error().message);
    const PixelBox box = boxOfPixelsOtherThan(image.value(), screen.tint);
    if (box.isEmpty())
        fail(kProgram, "no picture on the screen");
    return { box.right, before + (after - before) / 2 };
}

void stopSaver(XTestDriver& driver, const BenchScreen& screen, ProgramProcess& saver, int& status)
{
    driver.moveTo(screen.width / 2, screen.height / 2);
    driver.moveBy(50, 50);
    const std::optional<int> ended = saver.waitForExit(5000ms);
    status = ended ? *ended : -1;
}

// How the saver is started: natively, or under Wine in a booted prefix.
struct Launcher {
    std::string label;
    std::string executable;
    std::vector<std::string> arguments; // before "/S"
    std::vector<std::string> environment;
    pid_t helper = -1; // a process whose CPU counts with the saver's (the wineserver)
};

struct Options {
    BenchScreen screen;
    int seconds = 0;
    int starts = 5;
    int cpuSpan = 20;
    int cpuRounds = 3;
    int rotationSpeed = 10;
    int refresh = 0; // Hz; 0: Xvfb's own mode
    bool skipNative = false;
};

std::string refreshText(const Options& options)
{
    return options.refresh > 0 ? std::to_string(options.refresh) + " Hz" : "Xvfb's own mode (no rate)";
}

ProgramProcess startSaver(const Launcher& launcher, const std::string& display, const std::vector<std::string>& extraEnvironment = {})
{
    std::vector<std::string> arguments = launcher.arguments;
    arguments.push_back("/S");
    std::vector<std::string> environment = launcher.environment;
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    auto saver = ProgramProcess::start({ launcher.executable, arguments, display, {}, environment });
    if (!saver)
        fail(kProgram, saver.error().message);
    return std::move(saver).value();
}

// Start-up figures of one program over several starts.
struct Starts {
    std::vector<double> mapped;
    std::vector<double> firstFrames;
    std::vector<double> faults;
    std::vector<double> cpu;
    std::vector<double> serverFaults;
    double resolution = 0;

    double firstFrame() const { return median(firstFrames); }
    double slowest() const { return *std::max_element(firstFrames.begin(), firstFrames.end()); }
};

// One start over a white desktop, from fork() to the first tinted frame, then a pointer jump.
void startOnce(const Launcher& launcher, const BenchScreen& screen, XvfbServer& server, TestDesktop& desktop,
    XTestDriver& driver, Starts& figures)
{
    desktop.paintSolid(kWhite);
    XSync(desktop.display(), True); // drop old notifications
    driver.moveTo(screen.width / 2, screen.height / 2);
    const double serverFaults = statNumber(statFields(server.processId()), 10);
    ProgramProcess saver = startSaver(launcher, server.displayName());
    const Startup startup = watchStartup(desktop, screen, saver, server.processId(), serverFaults);
    figures.cpu.push_back(startup.cpuMs);
    figures.serverFaults.push_back(startup.serverFaults);
    figures.mapped.push_back(startup.mappedMs);
    figures.firstFrames.push_back(startup.firstFrameMs);
    figures.faults.push_back(startup.minorFaults);
    figures.resolution = std::max(figures.resolution, startup.pollResolutionMs);
    int status = 0;
    stopSaver(driver, screen, saver, status);
    if (status != 0)
        fail(kProgram, launcher.label + " ended with status " + std::to_string(status));
    // The next start must find the desktop again, not the last frame.
    if (!waitUntil([&] { return desktop.pixel(screen.width - 10, screen.height - 10) != screen.tint; }, 5000ms))
        fail(kProgram, launcher.label + "'s window stayed");
}

// libfaketime as Debian installs it, or empty.
std::string fakeTimeLibrary()
{
    glob_t found {};
    std::string path;
    if (glob("/usr/lib/*/faketime/libfaketime.so.1", 0, nullptr, &found) == 0 && found.gl_pathc > 0)
        path = found.gl_pathv[0];
    globfree(&found);
    return path;
}

// Peak memory once every picture has shown: 275 s of the saver's time (a picture every 30 s,
// the ninth from 240 s on), run `speed` times faster than the wall clock.
double peakAfterRotation(const Launcher& launcher, const Options& options, const std::string& display, TestDesktop& desktop,
    XTestDriver& driver)
{
    const std::string library = fakeTimeLibrary();
    if (library.empty())
        fail(kProgram, "the memory after a rotation needs libfaketime (Debian's faketime; scripts/setup.sh installs it), or --rotation-speed 0");
    desktop.paintSolid(kWhite);
    driver.moveTo(options.screen.width / 2, options.screen.height / 2);
    ProgramProcess saver = startSaver(launcher, display,
        { "LD_PRELOAD=" + library, "FAKETIME=+0 x" + std::to_string(options.rotationSpeed) });
    watchStartup(desktop, options.screen, saver);
    std::this_thread::sleep_for(std::chrono::milliseconds(275'000 / options.rotationSpeed));
    if (!saver.running())
        fail(kProgram, "the saver ended during the rotation");
    const long peakKilobytes = statusKilobytes(saver.processId(), "VmHWM:");
    int status = 0;
    stopSaver(driver, options.screen, saver, status);
    return double(peakKilobytes) / 1024;
}

// Processor time while animating, in % of one core.
struct CpuShare {
    double program = 0;
    double helper = 0; // the wineserver
    double server = 0; // Xvfb

    double total() const { return program + helper + server; }
};

CpuShare cpuWhileAnimating(const Launcher& launcher, const Options& options, XvfbServer& server, TestDesktop& desktop,
    XTestDriver& driver)
{
    desktop.paintSolid(kWhite);
    driver.moveTo(options.screen.width / 2, options.screen.height / 2);
    ProgramProcess program = startSaver(launcher, server.displayName());
    watchStartup(desktop, options.screen, program);
    std::this_thread::sleep_for(1s);
    const double programStart = cpuSeconds(program.processId());
    const double helperStart = launcher.helper > 0 ? cpuSeconds(launcher.helper) : 0;
    const double serverStart = cpuSeconds(server.processId());
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(options.cpuSpan));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    CpuShare share;
    share.program = 100 * (cpuSeconds(program.processId()) - programStart) / wall;
    share.helper = launcher.helper > 0 ? 100 * (cpuSeconds(launcher.helper) - helperStart) / wall : 0;
    share.server = 100 * (cpuSeconds(server.processId()) - serverStart) / wall;
    int status = 0;
    stopSaver(driver, options.screen, program, status);
    if (status != 0)
        fail(kProgram, launcher.label + " ended with status " + std::to_string(status));
    return share;
}

// Wineserver requests a frame. A wineserver started with WINEDEBUG=+server writes one line per
// request ("0024: get_message( ... )") and one per reply ("0024: get_message() = 0 ...") to its
// stderr, so the prefix's server is stopped and the program, started with +server, starts a
// traced one that writes where the program's stderr goes. The requests written over two
// seconds of animation, at 60 frames a second; the prefix's other processes (explorer,
// services) are idle then and count for both programs alike. Run last: the traced server
// replaces the one whose processor time the other figures count.
struct RequestCount {
    double perFrame = 0;
    std::vector<std::pair<int, std::string>> busiest; // count over the span, request name
};

RequestCount wineserverRequests(const Launcher& launcher, const Options& options, XvfbServer& server,
    TestDesktop& desktop, XTestDriver& driver)
{
    constexpr double kSpanSeconds = 2;
    const auto stopServer = [&] {
        auto stopping = ProgramProcess::start({ findOnPath("wineserver"), { "-k" }, "", "", launcher.environment });
        if (stopping)
            stopping.value().waitForExit(10000ms);
        std::this_thread::sleep_for(500ms);
    };
    stopServer();
    char path[] = "/tmp/saver_run_bench_trace.XXXXXX";
    const int descriptor = mkstemp(path);
    if (descriptor < 0)
        fail(kProgram, "cannot create a trace file");
    close(descriptor);
    desktop.paintSolid(kWhite);
    driver.moveTo(options.screen.width / 2, options.screen.height / 2);
    std::vector<std::string> environment = launcher.environment;
    std::erase_if(environment, [](const std::string& entry) { return entry.rfind("WINEDEBUG=", 0) == 0; });
    environment.push_back("WINEDEBUG=+server");
    std::vector<std::string> arguments = launcher.arguments;
    arguments.push_back("/S");
    auto started = ProgramProcess::start({ launcher.executable, arguments, server.displayName(), path, environment });
    if (!started)
        fail(kProgram, started.error().message);
    ProgramProcess program = std::move(started).value();
    watchStartup(desktop, options.screen, program);
    std::this_thread::sleep_for(1s);
    const auto sizeOf = [&] {
        std::ifstream file(path, std::ios::binary | std::ios::ate);
        return std::streamoff(file.tellg());
    };
    const std::streamoff from = sizeOf();
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kSpanSeconds));
    const std::streamoff to = sizeOf();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    int status = 0;
    stopSaver(driver, options.screen, program, status);
    stopServer();

    std::ifstream file(path, std::ios::binary);
    file.seekg(from);
    std::vector<std::pair<std::string, int>> counts;
    int requests = 0;
    for (std::string line; file.tellg() < to && std::getline(file, line);) {
        // "TTTT: name( ..." is a request; "TTTT: name() = ..." and "TTTT: *signal*" are not.
        const std::size_t colon = line.find(": ");
        const std::size_t open = line.find('(');
        if (colon == std::string::npos || open == std::string::npos || open < colon + 3 || line.find(") = ") != std::string::npos)
            continue;
        const std::string name = line.substr(colon + 2, open - colon - 2);
        if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") != std::string::npos)
            continue;
        ++requests;
        auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return entry.first == name; });
        if (found == counts.end())
            counts.push_back({ name, 1 });
        else
            ++found->second;
    }
    unlink(path);
    RequestCount result;
    result.perFrame = requests / (wall * 60);
    for (const auto& [name, count] : counts)
        result.busiest.push_back({ count, name });
    std::sort(result.busiest.rbegin(), result.busiest.rend());
    if (result.busiest.size() > 6)
        result.busiest.resize(6);
    return result;
}

std::string busiestText(const RequestCount& count)
{
    std::string text;
    for (const auto& [number, name] : count.busiest)
        text += (text.empty() ? "" : ", ") + name + " " + std::to_string(number);
    return text;
}

// The .scr and the Windows floor under the same Wine, taking turns: first frames, processor
// time and wineserver requests a frame, side by side.
void compareWithWindowsFloor(const Launcher& saver, const Launcher& floor, const Options& options, XvfbServer& server,
    TestDesktop& desktop, XTestDriver& driver)
{
    Starts saverStarts, floorStarts;
    for (int run = 0; run < options.starts; ++run) {
        startOnce(saver, options.screen, server, desktop, driver, saverStarts);
        startOnce(floor, options.screen, server, desktop, driver, floorStarts);
    }
    std::vector<CpuShare> saverCpu, floorCpu;
    for (int round = 0; round < options.cpuRounds; ++round) {
        saverCpu.push_back(cpuWhileAnimating(saver, options, server, desktop, driver));
        floorCpu.push_back(cpuWhileAnimating(floor, options, server, desktop, driver));
    }
    const RequestCount saverRequests = wineserverRequests(saver, options, server, desktop, driver);
    const RequestCount floorRequests = wineserverRequests(floor, options, server, desktop, driver);

    const auto medianOf = [](const std::vector<CpuShare>& shares, double CpuShare::*part) {
        std::vector<double> values;
        for (const CpuShare& share : shares)
            values.push_back(share.*part);
        return median(values);
    };
    const auto medianTotal = [](const std::vector<CpuShare>& shares) {
        std::vector<double> values;
        for (const CpuShare& share : shares)
            values.push_back(share.total());
        return median(values);
    };
    std::printf("%s beside %s under Wine on Xvfb %dx%dx%d (%d starts each, %d CPU rounds of %d s each, taking turns; load %s)\n",
        saver.label.c_str(), floor.label.c_str(), options.screen.width, options.screen.height, options.screen.depth,
        options.starts, options.cpuRounds, options.cpuSpan, loadAverage().c_str());
    std::printf("%-34s %12s %12s %8s %12s %8s\n", "figure (median)", "saver", "floor", "ratio", "target", "");
    const auto row = [](const char* what, double saverValue, double floorValue, const char* unit, double target) {
        const double ratio = floorValue > 0 ? saverValue / floorValue : 0;
        char targetText[32] = "";
        if (target > 0)
            std::snprintf(targetText, sizeof targetText, "<= %.1f x", target);
        std::printf("%-34s %10.2f%-2s %10.2f%-2s %7.2fx %12s %8s\n", what, saverValue, unit, floorValue, unit, ratio, targetText,
            target <= 0 ? "" : ratio <= target ? "ok" : "MISSED");
    };
    row("first frame after start", saverStarts.firstFrame(), floorStarts.firstFrame(), "ms", 1.3);
    row("window mapped after start", median(saverStarts.mapped), median(floorStarts.mapped), "ms", 0);
    row("CPU of one core: program", medianOf(saverCpu, &CpuShare::program), medianOf(floorCpu, &CpuShare::program), " %", 0);
    row("CPU of one core: wineserver", medianOf(saverCpu, &CpuShare::helper), medianOf(floorCpu, &CpuShare::helper), " %", 0);
    row("CPU of one core: Xvfb", medianOf(saverCpu, &CpuShare::server), medianOf(floorCpu, &CpuShare::server), " %", 0);
    row("CPU of one core: all together", medianTotal(saverCpu), medianTotal(floorCpu), " %", 1.3);
    row("wineserver requests a frame", saverRequests.perFrame, floorRequests.perFrame, "", 2.0);
    std::printf("  saver's requests over 2 s: %s\n", busiestText(saverRequests).c_str());
    std::printf("  floor's requests over 2 s: %s\n", busiestText(floorRequests).c_str());
    std::printf("  CPU rounds, all together (saver / floor):");
    for (std::size_t round = 0; round < saverCpu.size(); ++round)
        std::printf(" %.2f / %.2f %%", saverCpu[round].total(), floorCpu[round].total());
    std::printf("\n\n");
}

// Processor time of a program and of the X server while the program runs for `seconds`.
struct CpuSpan {
    double program = 0;
    double server = 0;
    double wall = 0;

    double programPercent() const { return 100 * program / wall; }
    double serverPercent() const { return 100 * server / wall; }
    double totalPercent() const { return programPercent() + serverPercent(); }
    CpuSpan& operator+=(const CpuSpan& other)
    {
        program += other.program;
        server += other.server;
        wall += other.wall;
        return *this;
    }
};

CpuSpan animationCpu(const Launcher& launcher, const BenchScreen& screen, XvfbServer& server, XTestDriver& driver, int seconds)
{
    driver.moveTo(screen.width / 2, screen.height / 2);
    ProgramProcess program = startSaver(launcher, server.displayName());
    std::this_thread::sleep_for(1s);
    const double programStart = cpuSeconds(program.processId());
    const double serverStart = cpuSeconds(server.processId());
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    CpuSpan span { cpuSeconds(program.processId()) - programStart, cpuSeconds(server.processId()) - serverStart,
        std::chrono::duration<double>(Clock::now() - start).count() };
    int status = 0;
    stopSaver(driver, screen, program, status);
    if (status != 0)
        fail(kProgram, launcher.label + " ended with status " + std::to_string(status));
    return span;
}

void measure(const Launcher& launcher, const Launcher* floor, const Launcher* bounceFloor, const Options& options,
    XvfbServer& server, TestDesktop& desktop, XTestDriver& driver)
{
    const BenchScreen& screen = options.screen;
    const std::string& display = server.displayName();

    // The saver and the floor take turns, so a busy moment of the machine falls on both.
    Starts starts;
    Starts floorStarts;
    for (int run = 0; run < options.starts; ++run) {
        startOnce(launcher, screen, server, desktop, driver, starts);
        if (floor)
            startOnce(*floor, screen, server, desktop, driver, floorStarts);
    }

    // One long run: steps, CPU and memory while animating, between two halves of the floor's.
    const int floorHalf = std::max(1, options.cpuSpan / 2);
    CpuSpan bounceFloorCpu;
    if (bounceFloor)
        bounceFloorCpu += animationCpu(*bounceFloor, screen, server, driver, floorHalf);
    desktop.paintSolid(kWhite);
    XSync(desktop.display(), True); // drop old notifications: the floor's window is gone
    driver.moveTo(screen.width / 2, screen.height / 2);
    ProgramProcess saver = startSaver(launcher, display);
    watchStartup(desktop, screen, saver);
    std::this_thread::sleep_for(500ms);
    const pid_t saverId = saver.processId();
    const pid_t serverId = server.processId();

    const Edge first = pictureRightEdge(desktop, screen);
    std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
    const Edge last = pictureRightEdge(desktop, screen);

    // CPU after the screenshots, over a longer stretch: /proc counts in 10 ms ticks.
    const double saverCpuStart = cpuSeconds(saverId);
    const double serverCpuStart = cpuSeconds(serverId);
    const double helperCpuStart = launcher.helper > 0 ? cpuSeconds(launcher.helper) : 0;
    const Clock::time_point cpuStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(options.cpuSpan));
    const double saverCpu = cpuSeconds(saverId) - saverCpuStart;
    const double serverCpu = cpuSeconds(serverId) - serverCpuStart;
    const double helperCpu = launcher.helper > 0 ? cpuSeconds(launcher.helper) - helperCpuStart : 0;
    const double cpuWall = std::chrono::duration<double>(Clock::now() - cpuStart).count();
    const long peakKilobytes = statusKilobytes(saverId, "VmHWM:");
    int status = 0;
    stopSaver(driver, screen, saver, status);
    // The steady figures of this shared machine wander by a third from one span to the next:
    // the saver and bounce_floor take further turns, and each one's median round is compared.
    // The long run above is the saver's first round, the floor's halves around it its first.
    std::vector<CpuSpan> saverRounds, floorRounds;
    if (bounceFloor) {
        bounceFloorCpu += animationCpu(*bounceFloor, screen, server, driver, floorHalf);
        saverRounds.push_back({ saverCpu, serverCpu, cpuWall });
        floorRounds.push_back(bounceFloorCpu);
        for (int round = 1; round < options.cpuRounds; ++round) {
            saverRounds.push_back(animationCpu(launcher, screen, server, driver, options.cpuSpan));
            floorRounds.push_back(animationCpu(*bounceFloor, screen, server, driver, options.cpuSpan));
        }
    }

    const bool underWine = launcher.helper > 0;
    const bool rotation = !underWine && options.rotationSpeed > 0;
    const double rotationPeak = rotation ? peakAfterRotation(launcher, options, display, desktop, driver) : 0;

    const double steps = double(last.right - first.right) / kStepPixels;
    const double stepRate = steps / std::chrono::duration<double>(last.at - first.at).count();
    const double saverPercent = 100 * saverCpu / cpuWall;
    const double serverPercent = 100 * serverCpu / cpuWall;
    const double helperPercent = 100 * helperCpu / cpuWall;
    const double totalPercent = saverPercent + serverPercent + helperPercent;
    const double firstFrame = starts.firstFrame();
    const double peakMegabytes = double(peakKilobytes) / 1024;

    const auto verdict = [](bool met) { return met ? "ok" : "MISSED"; };
    // Up to 1920x1080 the full-HD targets hold; the 4K ones are for screens up to 3840x2160.
    // Under Wine the first frame counts from a booted prefix and the CPU includes the wineserver.
    const long pixels = long(screen.width) * screen.height;
    const double frameTarget = underWine ? 150 : pixels <= 1920L * 1080 ? 100 : 250;
    const double memoryTarget = pixels <= 1920L * 1080 ? 25 : 70;
    const double cpuTarget = underWine ? 2.0 : 1.0;
    constexpr double kFloorRatioTarget = 3;
    char frameText[32], memoryText[32], cpuText[32], ratioText[32];
    std::snprintf(frameText, sizeof frameText, "<= %.0f ms", frameTarget);
    std::snprintf(memoryText, sizeof memoryText, "<= %.0f MB", memoryTarget);
    std::snprintf(cpuText, sizeof cpuText, "<= %.0f %%", cpuTarget);
    std::snprintf(ratioText, sizeof ratioText, "<= %.0f x", kFloorRatioTarget);
    std::printf("%s /S on Xvfb %dx%dx%d at %s (%d starts; steps over %d s, CPU over %d s; load %s)\n", launcher.label.c_str(),
        screen.width, screen.height, screen.depth, refreshText(options).c_str(), options.starts, options.seconds, options.cpuSpan,
        loadAverage().c_str());
    std::printf("%-34s %12s %12s %8s\n", "figure", "measured", "target", "");
    std::printf("%-34s %9.1f ms %12s %8s\n", "window mapped after start (median)", median(starts.mapped), "", "");
    std::printf("%-34s %9.1f ms %12s %8s\n", "first frame after start (median)", firstFrame, frameText, verdict(firstFrame <= frameTarget));
    std::printf("%-34s %9.1f ms %12s %8s\n", "  slowest start", starts.slowest(), "", "");
    std::printf("%-34s %9.2f ms %12s %8s\n", "  poll resolution (worst)", starts.resolution, "", "");
    std::printf("%-34s %12.0f %12s %8s\n", "minor faults by first frame (med.)", median(starts.faults), "", "");
    std::printf("%-34s %9.1f ms %12s %8s\n", "  its processor time by then (med.)", median(starts.cpu), "", "");
    std::printf("%-34s %12.0f %12s %8s\n", "  X server's faults by then (med.)", median(starts.serverFaults), "", "");
    if (floor) {
        const double floorFrame = floorStarts.firstFrame();
        const double ratio = firstFrame / floorFrame;
        std::printf("%-34s %9.1f ms %12s %8s\n", "floor: first frame (median)", floorFrame, "", "");
        std::printf("%-34s %9.1f ms %12s %8s\n", "  floor: slowest start", floorStarts.slowest(), "", "");
        std::printf("%-34s %12.0f %12s %8s\n", "  floor: minor faults (med.)", median(floorStarts.faults), "", "");
        std::printf("%-34s %9.1f ms %12s %8s\n", "  floor: processor time (med.)", median(floorStarts.cpu), "", "");
        std::printf("%-34s %12.0f %12s %8s\n", "  floor: X server's faults (med.)", median(floorStarts.serverFaults), "", "");
        std::printf("%-34s %10.1f x %12s %8s\n", "first frame / floor's", ratio, ratioText, verdict(ratio <= kFloorRatioTarget));
    }
    std::printf("%-34s %12.1f %12s %8s\n", "steps per second", stepRate, "60 +- 2", verdict(stepRate >= 58 && stepRate <= 62));
    std::printf("%-34s %10.2f %% %12s %8s\n", "CPU of one core: saver", saverPercent, "", "");
    if (underWine)
        std::printf("%-34s %10.2f %% %12s %8s\n", "CPU of one core: wineserver", helperPercent, "", "");
    std::printf("%-34s %10.2f %% %12s %8s\n", "CPU of one core: Xvfb", serverPercent, "", "");
    std::printf("%-34s %10.2f %% %12s %8s\n", "CPU of one core: all together", totalPercent, cpuText, verdict(totalPercent <= cpuTarget));
    if (bounceFloor) {
        const double floorTotal = bounceFloorCpu.totalPercent();
        std::printf("%-34s %10.2f %% %12s %8s\n", "  bounce floor: its own CPU", bounceFloorCpu.programPercent(), "", "");
        std::printf("%-34s %10.2f %% %12s %8s\n", "  bounce floor: Xvfb's CPU", bounceFloorCpu.serverPercent(), "", "");
        std::printf("%-34s %10.2f %% %12s %8s\n", "  bounce floor: together", floorTotal, "", "");
        std::printf("%-34s %10.2f x %12s %8s\n", "  this span / bounce floor's", totalPercent / floorTotal, "", "");
        const auto medianTotal = [](const std::vector<CpuSpan>& rounds) {
            std::vector<double> totals;
            for (const CpuSpan& span : rounds)
                totals.push_back(span.totalPercent());
            return median(totals);
        };
        const double ratio = medianTotal(saverRounds) / medianTotal(floorRounds);
        std::printf("  CPU rounds, saver + Xvfb / bounce floor + Xvfb:");
        for (std::size_t round = 0; round < saverRounds.size(); ++round)
            std::printf(" %.2f / %.2f %%", saverRounds[round].totalPercent(), floorRounds[round].totalPercent());
        std::printf("\n");
        std::printf("%-34s %10.2f x %12s %8s\n", "CPU together / bounce floor's (med.)", ratio, "<= 1.2 x", verdict(ratio <= 1.2));
    }
    std::printf("%-34s %9.1f MB %12s %8s\n", "peak RSS of the saver (VmHWM)", peakMegabytes, "", "");
    if (rotation)
        std::printf("%-34s %9.1f MB %12s %8s\n", "peak RSS after all nine pictures", rotationPeak, memoryText, verdict(rotationPeak <= memoryTarget));
    std::printf("%-34s %12d %12s %8s\n\n", "exit status after a pointer jump", status, "0", verdict(status == 0));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        fail(kProgram, "usage: saver_run_bench PATH/TO/vantor1 [--wine PATH/TO/vantor1.scr [--wine-floor PATH/TO/win32_saver_floor.exe]] [--size WxH] [--depth 16|24] [--seconds N] [--cpu-seconds N] [--cpu-rounds N] [--starts N] [--rotation-speed N] [--refresh HZ] [--skip-native]");
    const std::string program = argv[1];
    std::string windowsProgram;
    std::string windowsFloor;
    Options options;
    BenchScreen& screen = options.screen;
    for (int i = 2; i < argc; i += 2) {
        if (std::strcmp(argv[i], "--skip-native") == 0) {
            options.skipNative = true;
            --i; // takes no value
            continue;
        }
        if (i + 1 >= argc)
            fail(kProgram, std::string("no value after ") + argv[i]);
        if (std::strcmp(argv[i], "--size") == 0) {
            const std::string size = argv[i + 1];
            const std::size_t cross = size.find('x');
            if (cross == std::string::npos)
                fail(kProgram, "a size is WIDTHxHEIGHT: " + size);
            screen.width = parsePositive(kProgram, size.substr(0, cross).c_str());
            screen.height = parsePositive(kProgram, size.substr(cross + 1).c_str());
            if (screen.width < 640 || screen.height < 480)
                fail(kProgram, "the screen must be at least 640x480: " + size);
        } else if (std::strcmp(argv[i], "--depth") == 0) {
            screen.depth = parsePositive(kProgram, argv[i + 1]);
            if (screen.depth != 16 && screen.depth != 24)
                fail(kProgram, "the depth is 16 or 24");
        } else if (std::strcmp(argv[i], "--wine") == 0)
            windowsProgram = argv[i + 1];
        else if (std::strcmp(argv[i], "--wine-floor") == 0)
            windowsFloor = argv[i + 1];
        else if (std::strcmp(argv[i], "--cpu-rounds") == 0)
            options.cpuRounds = parsePositive(kProgram, argv[i + 1]);
        else if (std::strcmp(argv[i], "--seconds") == 0)
            options.seconds = parsePositive(kProgram, argv[i + 1]);
        else if (std::strcmp(argv[i], "--cpu-seconds") == 0)
            options.cpuSpan = parsePositive(kProgram, argv[i + 1]);
        else if (std::strcmp(argv[i], "--starts") == 0)
            options.starts = parsePositive(kProgram, argv[i + 1]);
        else if (std::strcmp(argv[i], "--refresh") == 0)
            options.refresh = parsePositive(kProgram, argv[i + 1]);
        else if (std::strcmp(argv[i], "--rotation-speed") == 0)
            options.rotationSpeed = std::strcmp(argv[i + 1], "0") == 0 ? 0 : parsePositive(kProgram, argv[i + 1]);
        else
            fail(kProgram, std::string("unknown option ") + argv[i]);
    }

    // The steps are counted before the picture, 3 pixels a step at 60 a second, reaches the right
    // edge: the last whole second before it, with half a second for the start.
    const int secondsToEdge = int((double(screen.width - kPictureWidth) / kStepPixels / 60.0) - 1.5);
    if (secondsToEdge < 1)
        fail(kProgram, "the screen is too narrow to count steps");
    options.seconds = options.seconds > 0 ? std::min(options.seconds, secondsToEdge) : std::min(7, secondsToEdge);

    auto server = XvfbServer::start({ screen.width, screen.height, screen.depth });
    if (!server)
        fail(kProgram, server.error().message);
    const std::string display = server.value().displayName();
    auto desktop = TestDesktop::open(display);
    auto driver = XTestDriver::connect(display);
    if (!desktop || !driver)
        fail(kProgram, "cannot connect to " + display);
    if (options.refresh > 0 && !desktop.value().showRefreshRate(options.refresh))
        fail(kProgram, "the server refused a mode at " + std::to_string(options.refresh) + " Hz");
    desktop.value().paintSolid(kWhite);
    screen.tint = desktop.value().asShown(kTint);

    const Launcher floor { "tint_floor", ONDESSA_TINT_FLOOR_PATH, {}, {}, -1 };
    const Launcher bounceFloor { "bounce_floor", ONDESSA_BOUNCE_FLOOR_PATH, {}, {}, -1 };
    if (!windowsFloor.empty() && windowsProgram.empty())
        fail(kProgram, "--wine-floor is measured beside --wine PATH/TO/vantor1.scr");
    if (!options.skipNative)
        measure({ "vantor1 (Linux)", program, {}, {}, -1 }, &floor, &bounceFloor, options, server.value(), desktop.value(),
            driver.value());

    if (!windowsProgram.empty()) {
        auto prefix = WinePrefix::boot(display);
        if (!prefix)
            fail(kProgram, prefix.error().message);
        const pid_t wineServer = prefix.value().serverProcess();
        if (wineServer <= 0)
            fail(kProgram, "the Wine prefix has no wineserver running");
        const Launcher saver { "vantor1.scr", findOnPath("wine"), { windowsProgram }, prefix.value().environment(), wineServer };
        if (!windowsFloor.empty()) {
            const Launcher windowsFloorLauncher { "win32_saver_floor", findOnPath("wine"), { windowsFloor },
                prefix.value().environment(), wineServer };
            compareWithWindowsFloor(saver, windowsFloorLauncher, options, server.value(), desktop.value(), driver.value());
        } else {
            measure(saver, nullptr, nullptr, options, server.value(), desktop.value(), driver.value());
        }
    }
    return 0;
}
