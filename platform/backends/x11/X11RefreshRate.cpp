/*
 * Works out how long one frame lasts on the monitor in use, by following RandR from an output to
 * its CRTC, to that CRTC's mode and to the mode's timings. period keeps the first answer until
 * forget is called, and a step that finds nothing gives zero.
 */
#include "platform/backends/x11/X11RefreshRate.h"

#include "platform/backends/x11/X11ErrorTrap.h"

#include <X11/extensions/Xrandr.h>

#include <memory>

namespace ondessa::platform::x11 {

namespace {

// unique_ptr calls a deleter only for a non-null pointer, so failed requests need no check here.
struct ResourcesDeleter {
    void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};
struct CrtcDeleter {
    void operator()(XRRCrtcInfo* crtc) const { XRRFreeCrtcInfo(crtc); }
};
struct OutputDeleter {
    void operator()(XRROutputInfo* output) const { XRRFreeOutputInfo(output); }
};

// One frame of `mode`; zero where it carries no timings.
std::chrono::nanoseconds frameOf(const XRRModeInfo& mode)
{
    double lines = mode.vTotal;
    // Double scan draws each line twice. Interlace sends half the lines in each pass, so the
    // result is then the time of one pass.
    if (mode.modeFlags & RR_DoubleScan)
        lines *= 2;
    if (mode.modeFlags & RR_Interlace)
        lines /= 2;
    if (mode.dotClock == 0 || mode.hTotal == 0 || lines <= 0)
        return std::chrono::nanoseconds(0);
    // Pixels per frame over pixels per second, rounded to the nearest nanosecond: 2200 x 1125 at
    // 148500000 Hz gives 16666667 ns.
    return std::chrono::nanoseconds((long long)(1e9 * double(mode.hTotal) * lines / double(mode.dotClock) + 0.5));
}

} // namespace

std::chrono::nanoseconds X11RefreshRate::period() const
{
    // Zero is kept like any other answer, so a server without timings is not asked again each
    // time.
    if (!m_period)
        m_period = read();
    return *m_period;
}

std::chrono::nanoseconds X11RefreshRate::read() const
{
    Display* display = m_connection.display();
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // XRRGetScreenResourcesCurrent and XRRGetOutputPrimary came with RandR 1.3, so older servers
    // stop here.
    if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor)
        || major < 1 || (major == 1 && minor < 3))
        return std::chrono::nanoseconds(0);
    X11ErrorTrap trap(display); // an output may go while we read it
    const ::Window root = m_connection.root();
    std::unique_ptr<XRRScreenResources, ResourcesDeleter> resources(XRRGetScreenResourcesCurrent(display, root));
    if (!resources)
        return std::chrono::nanoseconds(0);
    RRCrtc crtc = None;
    // There may be no primary output, or it may be switched off. Either way crtc stays None and
    // the loop below looks for another.
    if (const RROutput primary = XRRGetOutputPrimary(display, root); primary != None) {
        std::unique_ptr<XRROutputInfo, OutputDeleter> output(XRRGetOutputInfo(display, resources.get(), primary));
        if (output)
            crtc = output->crtc;
    }
    for (int i = 0; crtc == None && i < resources->noutput; ++i) {
        std::unique_ptr<XRROutputInfo, OutputDeleter> output(XRRGetOutputInfo(display, resources.get(), resources->outputs[i]));
        if (output && output->crtc != None)
            crtc = output->crtc;
    }
    if (crtc == None)
        return std::chrono::nanoseconds(0);
    std::unique_ptr<XRRCrtcInfo, CrtcDeleter> info(XRRGetCrtcInfo(display, resources.get(), crtc));
    if (!info || info->mode == None)
        return std::chrono::nanoseconds(0);
    // The CRTC gives only the mode's id; the timings are in the resources' list.
    for (int i = 0; i < resources->nmode; ++i)
        if (resources->modes[i].id == info->mode)
            return frameOf(resources->modes[i]);
    return std::chrono::nanoseconds(0);
}

} // namespace ondessa::platform::x11
