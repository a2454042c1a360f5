// dialog_start_bench: the real settings dialog (vantor1 /C) on a private 1024x768 Xvfb,
// measured from outside; nothing is added to the program.
//
//   mapped   From just before fork() to the MapNotify of the dialog's window, seen on a client
//            that watches the root.
//   painted  From just before fork() to the moment both the band's empty left end and the OK
//            button's face show their colours: the window has no background, so these pixels
//            keep the desktop's white until the program's first full paint reaches the screen.
//            Polled with 1x1 XGetImage requests back to back (a round trip each, ~0.1 ms).
//   Median of several starts; each is ended with a click on OK. The load average is printed
//   too: on a busy machine (parallel builds) the figures grow several times over.
//   --poll-interval-us N sleeps between polls, to check the polling does not slow the server.
//
// Then, when it was built alongside, the headless repaint figures of dialog_repaint_bench.
//
//   dialog_start_bench PATH/TO/vantor1 [--starts N] [--poll-interval-us N]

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
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace ondessa::e2e;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

namespace {

using namespace ondessa::bench;
constexpr const char* kProgram = "dialog_start_bench";

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr int kDialogX = 151;
constexpr int kDialogY = 187;
constexpr std::uint32_t kBand = 0xFF8080;
constexpr std::uint32_t kPink = 0xFFC0FF;
// Dialog pixels: the band's empty left end, and the OK button's face below its caption.
constexpr int kBandX = 12, kBandY = 88;
constexpr int kOkFaceX = 268, kOkFaceY = 122;

struct Startup {
    double mappedMs = -1;
    double paintedMs = -1;
    double pollResolutionMs = 0; // between the last reading that was not yet right and the first that was
};

Startup watchStartup(Display* display, const ProgramProcess& dialog, std::chrono::microseconds pollInterval)
{
    Startup result;
    Clock::time_point lastUnpainted = dialog.startedAt();
    const Clock::time_point giveUp = Clock::now() + 10s;
    while (Clock::now() < giveUp) {
        const bool painted = rootPixel(display, kDialogX + kBandX, kDialogY + kBandY) == kBand
            && rootPixel(display, kDialogX + kOkFaceX, kDialogY + kOkFaceY) == kPink;
        const Clock::time_point seen = Clock::now();
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && result.mappedMs < 0)
                result.mappedMs = Milliseconds(seen - dialog.startedAt()).count();
        }
        if (painted) {
            result.paintedMs = Milliseconds(seen - dialog.startedAt()).count();
            result.pollResolutionMs = Milliseconds(seen - lastUnpainted).count();
            return result;
        }
        lastUnpainted = seen;
        if (pollInterval.count() > 0)
            std::this_thread::sleep_for(pollInterval);
    }
    fail(kProgram, "the dialog was never painted");
}

void printHeadlessFigures()
{
#ifdef ONDESSA_DIALOG_REPAINT_BENCH
    std::printf("\nheadless (dialog_repaint_bench):\n");
    std::fflush(stdout);
    if (std::system("'" ONDESSA_DIALOG_REPAINT_BENCH "'") != 0)
        std::printf("dialog_repaint_bench failed\n");
#endif
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        fail(kProgram, "usage: dialog_start_bench PATH/TO/vantor1 [--starts N] [--poll-interval-us N]");
    const std::string program = argv[1];
    int starts = 5;
    std::chrono::microseconds pollInterval { 0 };
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--starts") == 0)
            starts = parsePositive(kProgram, argv[i + 1]);
        else if (std::strcmp(argv[i], "--poll-interval-us") == 0)
            pollInterval = std::chrono::microseconds(parsePositive(kProgram, argv[i + 1]));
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
    Display* watcher = desktop.value().display(); // its root selection reports MapNotify

    std::vector<double> mapped;
    std::vector<double> painted;
    double resolution = 0;
    for (int run = 0; run < starts; ++run) {
        desktop.value().paintSolid(kWhite);
        XSync(watcher, True); // drop old notifications
        driver.value().moveTo(kWidth - 10, kHeight - 10);
        auto dialog = ProgramProcess::start({ program, { "/C" }, display, {} });
        if (!dialog)
            fail(kProgram, dialog.error().message);
        const Startup startup = watchStartup(watcher, dialog.value(), pollInterval);
        mapped.push_back(startup.mappedMs);
        painted.push_back(startup.paintedMs);
        resolution = std::max(resolution, startup.pollResolutionMs);
        std::printf("start %d: mapped %7.1f ms, painted %7.1f ms\n", run + 1, startup.mappedMs, startup.paintedMs);

        driver.value().moveTo(kDialogX + 294, kDialogY + 114);
        driver.value().click(1);
        const std::optional<int> status = dialog.value().waitForExit(5000ms);
        if (!status || *status != 0)
            fail(kProgram, status ? "the dialog ended with status " + std::to_string(*status) : "OK did not end the dialog");
        if (!driver.value().waitForWindowGone("Tarnik ScreenSaver", 5000ms))
            fail(kProgram, "the dialog's window stayed");
    }

    const double paintedMedian = median(painted);
    std::printf("\nvantor1 /C on Xvfb %dx%d (%d starts)\n", kWidth, kHeight, starts);
    std::printf("%-36s %9.1f ms\n", "window mapped after start (median)", median(mapped));
    std::printf("%-36s %9.1f ms   target <= 100 ms: %s\n", "fully painted after start (median)", paintedMedian,
        paintedMedian <= 100 ? "ok" : "MISSED");
    std::printf("%-36s %9.1f ms\n", "  fastest start", *std::min_element(painted.begin(), painted.end()));
    std::printf("%-36s %9.1f ms\n", "  slowest start", *std::max_element(painted.begin(), painted.end()));
    std::printf("%-36s %9.2f ms\n", "  poll resolution (worst)", resolution);
    std::printf("%-36s %12s\n", "load average (1 min) at the end", loadAverage().c_str());
    printHeadlessFigures();
    return 0;
}
