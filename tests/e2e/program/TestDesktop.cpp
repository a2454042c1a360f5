/*
 * Works an X server through one Xlib connection, which the object owns from open() until it is
 * moved from or destroyed. Colours pass through toVisual on their way to the server and through
 * fromVisual when read back, so asShown, which runs both, predicts what a painted colour will read
 * as. Events wait in Xlib's queue until readEvents turns them into the two counters. Methods that
 * change something on the server call XSync after their requests, so the server has processed the
 * change before the test goes on.
 */
#include "tests/e2e/program/TestDesktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace ondessa::e2e {

namespace {

// Puts each 8-bit channel where the visual's mask wants it, dropping low bits when the mask is
// narrower. With a red mask of 0xF800, 0xFF becomes 0xFF >> 3 = 31, then 31 << 11 = 0xF800.
unsigned long toVisual(std::uint32_t rgb, const Visual* visual)
{
    const auto place = [](unsigned channel, unsigned long mask) -> unsigned long {
        // For an empty mask countr_zero gives the full width of the type, and shifting by that
        // much is undefined.
        if (mask == 0)
            return 0;
        const int width = std::popcount(mask);
        const unsigned long scaled = width >= 8 ? (unsigned long)channel << (width - 8) : channel >> (8 - width);
        return (scaled << std::countr_zero(mask)) & mask;
    };
    return place((rgb >> 16) & 0xFF, visual->red_mask) | place((rgb >> 8) & 0xFF, visual->green_mask)
        | place(rgb & 0xFF, visual->blue_mask);
}

std::uint32_t fromVisual(unsigned long value, const Visual* visual)
{
    const auto take = [&](unsigned long mask) -> std::uint32_t {
        if (mask == 0)
            return 0;
        const int width = std::popcount(mask);
        const unsigned long bits = (value & mask) >> std::countr_zero(mask);
        // Narrow channels are stretched so that full stays full: with 5 bits, 31 * 255 / 31 = 255,
        // where a shift would stop at 248. Values in between can move a little: 0x40 is sent as 8
        // and comes back as 8 * 255 / 31 = 65.
        return std::uint32_t(width >= 8 ? bits >> (width - 8) : bits * 255 / ((1ul << width) - 1));
    };
    return (take(visual->red_mask) << 16) | (take(visual->green_mask) << 8) | take(visual->blue_mask);
}

std::uint32_t patternPixel(int x, int y, int width, int height)
{
    static constexpr std::uint32_t kBars[] = { 0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x000000 };
    // On a 1024x768 screen the bars fill rows 0 to 511, the ramp rows 512 to 639 and the
    // checkerboard the rest. Bars are 128 pixels wide there: x = 127 gives 1016 / 1024 = 0, x =
    // 128 gives 1. x must stay below width, or the index runs past the eighth bar.
    if (y < height * 2 / 3)
        return kBars[std::size_t(x) * 8 / std::size_t(width)];
    if (y < height * 5 / 6) {
        // Dividing by width - 1 lets the last column reach 255; the max keeps a screen one pixel
        // wide from dividing by zero.
        const std::uint32_t level = std::uint32_t(x) * 255u / std::uint32_t(std::max(1, width - 1));
        // The level is at most 255, so the product copies it into all three channels without a
        // carry.
        return level * 0x010101u;
    }
    return ((x / 32 + y / 32) % 2) ? 0xFFFFFF : 0x404040;
}

} // namespace

Result<TestDesktop> TestDesktop::open(const std::string& displayName)
{
    // A null name makes Xlib take the display from the DISPLAY environment variable.
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display)
        return Error { "cannot open display '" + displayName + "'" };
    // Asking the root for substructure events brings a MapNotify for each top-level window mapped
    // from here on, which is what windowsShownByOthers counts. The sync makes sure the server
    // knows before the caller starts another client.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    return TestDesktop(display);
}

TestDesktop::TestDesktop(Display* display)
    : m_display(display)
{
}

// The window ids belong to the connection, so they move along with it. The source keeps a null
// display: its destructor then closes nothing, and its other methods must not be called.
TestDesktop::TestDesktop(TestDesktop&& other) noexcept
    : m_display(std::exchange(other.m_display, nullptr))
    , m_witness(other.m_witness)
    , m_cover(other.m_cover)
    , m_keyPresses(other.m_keyPresses)
    , m_windowsShown(other.m_windowsShown)
{
}

// Closing the connection also makes the server destroy the witness and cover windows and drop any
// grabs still held.
TestDesktop::~TestDesktop()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void TestDesktop::paintSolid(std::uint32_t rgb)
{
    const Window root = DefaultRootWindow(m_display);
    XSetWindowBackground(m_display, root, toVisual(rgb, DefaultVisual(m_display, DefaultScreen(m_display))));
    // A new background alone repaints nothing; clearing the window draws it.
    XClearWindow(m_display, root);
    XSync(m_display, False);
}

void TestDesktop::paintTestPattern()
{
    const int screen = DefaultScreen(m_display);
    const Window root = RootWindow(m_display, screen);
    Visual* visual = DefaultVisual(m_display, screen);
    const int depth = DefaultDepth(m_display, screen);
    const int width = DisplayWidth(m_display, screen);
    const int height = DisplayHeight(m_display, screen);

    // With bytes_per_line given as 0, Xlib works out the row length from the depth and the 32-bit
    // padding, so the buffer can only be sized after this call.
    XImage* image = XCreateImage(m_display, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(width), unsigned(height), 32, 0);
    if (!image)
        return;
    // The buffer has to come from malloc, because XDestroyImage frees it along with the image.
    image->data = static_cast<char*>(std::malloc(std::size_t(image->bytes_per_line) * std::size_t(height)));
    if (!image->data) {
        XDestroyImage(image);
        return;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            XPutPixel(image, x, y, toVisual(patternPixel(x, y, width, height), visual));
    const Pixmap pixmap = XCreatePixmap(m_display, root, unsigned(width), unsigned(height), unsigned(depth));
    const GC gc = XCreateGC(m_display, pixmap, 0, nullptr);
    XPutImage(m_display, pixmap, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
    XFreeGC(m_display, gc);
    XDestroyImage(image);
    // The root keeps its own reference: the background outlives this pixmap id and this client.
    XSetWindowBackgroundPixmap(m_display, root, pixmap);
    XFreePixmap(m_display, pixmap);
    XClearWindow(m_display, root);
    XSync(m_display, False);
}

void TestDesktop::showKeyWitness(int x, int y, int width, int height, std::uint32_t rgb)
{
    const int screen = DefaultScreen(m_display);
    XSetWindowAttributes attributes {};
    attributes.background_pixel = toVisual(rgb, DefaultVisual(m_display, screen));
    // The structure events bring the witness's own MapNotify a second time, besides the one from
    // the root; readEvents skips both by window id.
    attributes.event_mask = KeyPressMask | StructureNotifyMask;
    m_witness = XCreateWindow(m_display, RootWindow(m_display, screen), x, y, unsigned(width), unsigned(height), 0,
        CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XStoreName(m_display, m_witness, "Key witness");
    XMapRaised(m_display, m_witness);
    XSync(m_display, False);
    // The server refuses the focus to a window that is not viewable, so mapping has to come first.
    XSetInputFocus(m_display, m_witness, RevertToParent, CurrentTime);
    XSync(m_display, False);
}

// Drains the whole queue and keeps only the counts. The sync fetches events the server has already
// produced, and its False keeps them queued, where True would throw them away unseen.
void TestDesktop::readEvents()
{
    XSync(m_display, False);
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == KeyPress && event.xkey.window == m_witness)
            ++m_keyPresses;
        else if (event.type == MapNotify && event.xmap.window != m_witness && event.xmap.window != m_cover)
            ++m_windowsShown;
    }
}

int TestDesktop::keyPressesSeen()
{
    readEvents();
    return m_keyPresses;
}

int TestDesktop::windowsShownByOthers()
{
    readEvents();
    return m_windowsShown;
}

void TestDesktop::focus(unsigned long window)
{
    // If the window later stops being viewable, the focus falls back to following the pointer.
    XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
    XSync(m_display, False);
}

unsigned long TestDesktop::focusedWindow()
{
    Window focused = 0;
    int revertTo = 0;
    XGetInputFocus(m_display, &focused, &revertTo);
    return focused;
}

// Tells framing by the probe's parent: a window manager that frames a window reparents it, so the
// parent is no longer the root. A manager that does not reparent gives false after the full wait.
bool TestDesktop::windowManagerFramesNewWindows(int timeoutMilliseconds)
{
    const Window root = DefaultRootWindow(m_display);
    const Window probe = XCreateSimpleWindow(m_display, root, 0, 0, 8, 8, 0, 0, 0);
    const auto framed = [&] {
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, probe, &rootReturn, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        return parent != root;
    };
    // A map request that arrives while the manager is still starting is dropped, so ask again
    // until one is answered.
    bool done = false;
    // Each round lasts about 200 ms, 20 steps of 10 ms, and the limit is checked only between
    // rounds. A timeout of 0 still gives one round, and 1000 gives six, about 1.2 seconds.
    for (int waited = 0; !done && waited <= timeoutMilliseconds; waited += 200) {
        // Mapping a window that is already mapped does nothing, so it is unmapped first to make
        // the next map a fresh request.
        XUnmapWindow(m_display, probe);
        XMapWindow(m_display, probe);
        XSync(m_display, False);
        for (int step = 0; !done && step < 20; ++step) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            done = framed();
        }
    }
    XDestroyWindow(m_display, probe);
    XSync(m_display, False);
    return done;
}

void TestDesktop::showCover(int x, int y, int width, int height, std::uint32_t rgb)
{
    // Only one cover id is kept, so an earlier cover has to go before its id is overwritten.
    removeCover();
    const int screen = DefaultScreen(m_display);
    XSetWindowAttributes attributes {};
    attributes.background_pixel = toVisual(rgb, DefaultVisual(m_display, screen));
    // Override-redirect keeps a window manager from intercepting the map, so the cover is neither
    // framed nor moved.
    attributes.override_redirect = True;
    m_cover = XCreateWindow(m_display, RootWindow(m_display, screen), x, y, unsigned(width), unsigned(height), 0,
        CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
    XMapRaised(m_display, m_cover);
    XSync(m_display, False);
}

void TestDesktop::removeCover()
{
    if (!m_cover)
        return;
    XDestroyWindow(m_display, m_cover);
    XSync(m_display, False);
    m_cover = 0;
}

// A grab that succeeds stays held even when the other one fails, so releaseGrabs is needed after a
// false result too. With owner_events False, keys pressed during the grab are reported to the
// root, and keyPressesSeen does not count them.
bool TestDesktop::holdGrabs(bool keyboard, bool pointer)
{
    const Window root = DefaultRootWindow(m_display);
    bool taken = true;
    if (keyboard)
        taken &= XGrabKeyboard(m_display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    if (pointer)
        taken &= XGrabPointer(m_display, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime)
            == GrabSuccess;
    XSync(m_display, False);
    return taken;
}

void TestDesktop::releaseGrabs()
{
    // Ungrabbing something this client does not hold has no effect, so both calls are made
    // whichever grabs were taken.
    XUngrabKeyboard(m_display, CurrentTime);
    XUngrabPointer(m_display, CurrentTime);
    XSync(m_display, False);
}

bool TestDesktop::shrinkScreen(int width, int height)
{
    const Window root = DefaultRootWindow(m_display);
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(m_display, &eventBase, &errorBase))
        return false;
    // Xvfb's one output always shows its one mode: turn it off, then the screen may shrink.
    XRRScreenResources* resources = XRRGetScreenResources(m_display, root);
    if (!resources)
        return false;
    for (int i = 0; i < resources->ncrtc; ++i)
        XRRSetCrtcConfig(m_display, resources, resources->crtcs[i], CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
    XRRFreeScreenResources(resources);
    // At 96 DPI a pixel is 25.4 / 96 mm, written as 254 / 960 to stay in integers: 1920 pixels
    // give 508 mm.
    const int millimetresWide = width * 254 / 960; // 96 DPI
    const int millimetresHigh = height * 254 / 960;
    XRRSetScreenSize(m_display, root, width, height, millimetresWide, millimetresHigh);
    XSync(m_display, False);
    // XRRSetScreenSize returns nothing, so success is judged by asking the server for the root's
    // size.
    XWindowAttributes attributes {};
    XGetWindowAttributes(m_display, root, &attributes);
    return attributes.width == width && attributes.height == height;
}

bool TestDesktop::resizeScreen(int width, int height)
{
    const Window root = DefaultRootWindow(m_display);
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(m_display, &eventBase, &errorBase))
        return false;
    XRRScreenConfiguration* configuration = XRRGetScreenInfo(m_display, root);
    if (!configuration)
        return false;
    int count = 0;
    // The size list belongs to the configuration, which therefore is freed only after the loop.
    const XRRScreenSize* sizes = XRRConfigSizes(configuration, &count);
    Rotation rotation = RR_Rotate_0;
    // Only the current rotation is wanted here, so that the resize keeps it.
    XRRConfigCurrentConfiguration(configuration, &rotation);
    for (int index = 0; index < count; ++index)
        if (sizes[index].width == width && sizes[index].height == height)
            XRRSetScreenConfig(m_display, configuration, root, index, rotation, CurrentTime);
    XRRFreeScreenConfigInfo(configuration);
    XSync(m_display, False);
    // The answer comes from the root's size, not from the request: a size that is not in the list
    // sends nothing, and the result is true only if the screen already had it.
    XWindowAttributes attributes {};
    XGetWindowAttributes(m_display, root, &attributes);
    return attributes.width == width && attributes.height == height;
}

void TestDesktop::setMonitor(const std::string& name, int x, int y, int width, int height, bool primary)
{
    // Allocated with no outputs, the monitor is just a named rectangle of the screen.
    XRRMonitorInfo* monitor = XRRAllocateMonitor(m_display, 0);
    monitor->name = XInternAtom(m_display, name.c_str(), False);
    monitor->primary = primary;
    monitor->x = x;
    monitor->y = y;
    monitor->width = width;
    monitor->height = height;
    monitor->mwidth = width * 254 / 960;
    monitor->mheight = height * 254 / 960;
    XRRSetMonitor(m_display, DefaultRootWindow(m_display), monitor);
    XRRFreeMonitors(monitor);
    XSync(m_display, False);
}

void TestDesktop::deleteMonitor(const std::string& name)
{
    XRRDeleteMonitor(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, name.c_str(), False));
    XSync(m_display, False);
}

// Builds a mode with the root's present size, attaches it to the first output and sets the first
// CRTC to it. As the size does not change, the screen need not be resized.
bool TestDesktop::showRefreshRate(double hertz)
{
    const Window root = DefaultRootWindow(m_display);
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(m_display, &eventBase, &errorBase))
        return false;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(m_display, root);
    if (!resources || resources->noutput < 1 || resources->ncrtc < 1) {
        if (resources)
            XRRFreeScreenResources(resources);
        return false;
    }
    XWindowAttributes attributes {};
    // The rate is part of the name, so that modes of one size but different rates do not clash:
    // RandR refuses a second mode with the same name.
    XGetWindowAttributes(m_display, root, &attributes);
    // Blanking of a plausible size; the dot clock makes the rate.
    std::string name = std::to_string(attributes.width) + "x" + std::to_string(attributes.height) + "@" + std::to_string(hertz);
    XRRModeInfo mode {};
    mode.width = unsigned(attributes.width);
    mode.height = unsigned(attributes.height);
    mode.hSyncStart = mode.width + 48;
    mode.hSyncEnd = mode.width + 80;
    mode.hTotal = mode.width + 160;
    mode.vSyncStart = mode.height + 3;
    mode.vSyncEnd = mode.height + 7;
    mode.vTotal = mode.height + 30;
    // The rate is the dot clock divided by the pixels of a whole frame, blanking included. For
    // 1920x1080 at 60 Hz the totals are 2080 and 1110, so the clock is 60 * 2080 * 1110 =
    // 138528000; adding 0.5 rounds to the nearest hertz.
    mode.dotClock = (unsigned long)(hertz * double(mode.hTotal) * double(mode.vTotal) + 0.5);
    // The mode only points into the string, which must stay alive and unchanged until
    // XRRCreateMode has been called.
    mode.name = name.data();
    mode.nameLength = unsigned(name.size());
    const RRMode id = XRRCreateMode(m_display, root, &mode);
    RROutput output = resources->outputs[0];
    // A CRTC accepts a mode only if its outputs list it, so the mode is added to the output first.
    XRRAddOutputMode(m_display, output, id);
    const Status status = XRRSetCrtcConfig(m_display, resources, resources->crtcs[0], CurrentTime, 0, 0, id, RR_Rotate_0, &output, 1);
    XRRFreeScreenResources(resources);
    XSync(m_display, False);
    return status == RRSetConfigSuccess;
}

std::pair<int, int> TestDesktop::windowSize(unsigned long window)
{
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return { 0, 0 };
    return { attributes.width, attributes.height };
}

void TestDesktop::unmap(unsigned long window)
{
    XUnmapWindow(m_display, window);
    XSync(m_display, False);
}

void TestDesktop::ownSelection(const std::string& name, bool own)
{
    // The owner is never mapped, so it causes no MapNotify. Passing None leaves the selection
    // without an owner, whoever held it before.
    const Window owner = own ? XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0) : None;
    XSetSelectionOwner(m_display, XInternAtom(m_display, name.c_str(), False), owner, CurrentTime);
    XSync(m_display, False);
}

void TestDesktop::destroy(unsigned long window)
{
    XDestroyWindow(m_display, window);
    XSync(m_display, False);
}

namespace {

int ignoreErrors(Display*, XErrorEvent*)
{
    return 0; // the window may be gone already: that reads as no property
}

// The raw values of a format-32 property; Xlib hands them over as longs.
std::vector<unsigned long> propertyValues(Display* display, Window window, const std::string& name, Atom wantedType)
{
    // The error handler is shared by the whole process, so errors of earlier requests are flushed
    // out to the previous handler before this one takes over.
    XSync(display, False);
    const auto previous = XSetErrorHandler(ignoreErrors);
    const Atom property = XInternAtom(display, name.c_str(), False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    // Reads at most 1024 values from the start of the property. A missing property has format 0,
    // and one of another type than wantedType comes back with no items, so both give an empty
    // result.
    if (XGetWindowProperty(display, window, property, 0, 1024, False, wantedType, &type, &format, &count, &remaining, &data)
            == Success
        && data && format == 32) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.assign(longs, longs + count);
    }
    if (data)
        XFree(data);
    // Any error from the requests above must arrive while errors are still ignored, so this sync
    // comes before the old handler returns.
    XSync(display, False);
    XSetErrorHandler(previous);
    return values;
}

} // namespace

std::vector<long> TestDesktop::longProperty(unsigned long window, const std::string& name)
{
    std::vector<long> values;
    for (unsigned long value : propertyValues(m_display, window, name, AnyPropertyType))
        values.push_back(long(value));
    return values;
}

std::vector<std::string> TestDesktop::atomProperty(unsigned long window, const std::string& name)
{
    std::vector<std::string> names;
    for (unsigned long atom : propertyValues(m_display, window, name, XA_ATOM)) {
        char* text = XGetAtomName(m_display, Atom(atom));
        // An atom without a name becomes an empty string, so the names stay in step with the
        // property's values.
        names.emplace_back(text ? text : "");
        if (text)
            XFree(text);
    }
    return names;
}

std::uint32_t TestDesktop::pixel(int x, int y)
{
    // An image of the root includes the windows shown over it, so this reads what is on the screen
    // and not just the background.
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xFFFFFFFFu;
    const std::uint32_t value = fromVisual(XGetPixel(image, 0, 0), DefaultVisual(m_display, DefaultScreen(m_display)));
    XDestroyImage(image);
    return value;
}

// On a 5-6-5 screen 0x404040 gives 0x414041: red and blue come back as 65, green as 16 * 255 / 63
// = 64. Comparing a read pixel with the plain colour would fail there.
std::uint32_t TestDesktop::asShown(std::uint32_t rgb) const
{
    const Visual* visual = DefaultVisual(m_display, DefaultScreen(m_display));
    return fromVisual(toVisual(rgb, visual), visual);
}

Result<ScreenImage> TestDesktop::capture()
{
    const int screen = DefaultScreen(m_display);
    // The root's size as the server has it now: Xlib's copy is not told of RandR changes.
    XWindowAttributes root {};
    XGetWindowAttributes(m_display, RootWindow(m_display, screen), &root);
    const int width = root.width;
    const int height = root.height;
    XImage* image = XGetImage(m_display, RootWindow(m_display, screen), 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return Error { "cannot read the screen" };
    const Visual* visual = DefaultVisual(m_display, screen);
    ScreenImage result { width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height)) };
    // When the server's pixels already are native 32-bit words laid out as 0xRRGGBB, whole rows
    // can be copied; other formats go through XGetPixel and fromVisual one pixel at a time.
    const bool direct = image->bits_per_pixel == 32 && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00
        && visual->blue_mask == 0xFF && image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = result.pixels.data() + std::size_t(y) * std::size_t(width);
        if (direct) {
            // Rows are stepped by bytes_per_line in the image but by width in the result, because
            // Xlib may pad its rows while ScreenImage has none.
            std::memcpy(row, image->data + std::size_t(y) * std::size_t(image->bytes_per_line), std::size_t(width) * 4);
            // The top byte is not part of the colour and may hold anything; left in, it would make
            // equal colours compare as different.
            for (int x = 0; x < width; ++x)
                row[x] &= 0xFFFFFFu;
        } else {
            for (int x = 0; x < width; ++x)
                row[x] = fromVisual(XGetPixel(image, x, y), visual);
        }
    }
    XDestroyImage(image);
    return result;
}

} // namespace ondessa::e2e
