// tint_floor: the least an X client can do to show the desktop tinted, for saver_run_bench to
// measure beside the saver. Everything happens in the server: the root is copied into a pixmap,
// a fill with GXand and the tint's pixel tints it there, and an override-redirect window as large
// as the screen shows the pixmap as its background. No pixel passes through this process. It
// ends, with status 0, on the first key, button or pointer motion, as the saver does.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>

namespace {

// red 170, green 210, blue 250: the saver's glass
constexpr unsigned kRed = 170;
constexpr unsigned kGreen = 210;
constexpr unsigned kBlue = 250;

// An 8-bit channel value placed in a TrueColor visual's mask, as the server would store it.
unsigned long channel(unsigned value, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    int bits = 0;
    while ((mask >> (shift + bits)) & 1)
        ++bits;
    return (static_cast<unsigned long>(value) >> (8 - bits)) << shift;
}

} // namespace

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "tint_floor: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const unsigned width = unsigned(DisplayWidth(display, screen));
    const unsigned height = unsigned(DisplayHeight(display, screen));
    const int depth = DefaultDepth(display, screen);
    Visual* visual = DefaultVisual(display, screen);

    const Pixmap snapshot = XCreatePixmap(display, root, width, height, unsigned(depth));
    XGCValues values {};
    values.subwindow_mode = IncludeInferiors;
    const GC copy = XCreateGC(display, root, GCSubwindowMode, &values);
    XCopyArea(display, root, snapshot, copy, 0, 0, width, height, 0, 0);

    values.function = GXand;
    values.foreground = channel(kRed, visual->red_mask) | channel(kGreen, visual->green_mask) | channel(kBlue, visual->blue_mask);
    const GC tint = XCreateGC(display, snapshot, GCFunction | GCForeground, &values);
    XFillRectangle(display, snapshot, tint, 0, 0, width, height);

    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.background_pixmap = snapshot;
    attributes.event_mask = KeyPressMask | ButtonPressMask | PointerMotionMask;
    const Window window = XCreateWindow(display, root, 0, 0, width, height, 0, CopyFromParent, InputOutput,
        CopyFromParent, CWOverrideRedirect | CWBackPixmap | CWEventMask, &attributes);
    XMapRaised(display, window);
    XFlush(display);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == KeyPress || event.type == ButtonPress || event.type == MotionNotify)
            break;
    }
    XCloseDisplay(display);
    return 0;
}
