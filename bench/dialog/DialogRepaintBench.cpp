// The cost of one full repaint of the settings dialog: the Paint handler's tiling plus the
// labels and buttons drawn over it, on the headless display (no server in the figure).

#include "config/frmConfig.h"
#include "platform/backends/headless/HeadlessBackend.h"
#include "platform/backends/headless/HeadlessSystemServices.h"
#include "platform/forms/Vb.h"
#include "startup/modScreenSaver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main()
{
    using namespace ondessa;
    using Clock = std::chrono::steady_clock;

    platform::HeadlessBackend backend;
    platform::HeadlessSystemServices services;
    forms::Runtime runtime(backend, services, { .name = "dialog_repaint_bench" }, "/C");

    const auto start = Clock::now();
    modScreenSaver::Main();
    runtime.doEvents();
    const double firstPaint = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

    frmConfig& dialog = forms::DefaultInstance<frmConfig>();
    constexpr int kRuns = 500;
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        backend.queueEvent(platform::ExposeEvent { dialog.hWnd(), { 0, 0, 334, 133 } });
        const auto begin = Clock::now();
        runtime.doEvents();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("dialog  load, decode and first paint   %8.2f ms\n", firstPaint);
    std::printf("dialog  full repaint (median of %d)   %8.1f us\n", kRuns, times[times.size() / 2]);
    std::printf("dialog  full repaint (90th percentile) %8.1f us\n", times[times.size() * 9 / 10]);
    return 0;
}
