// bounce_floor: the least an X client can do to animate the saver's picture, for
// saver_run_bench to measure beside the saver's steady cost. A full-screen override-redirect
// window; a 213 x 307 pixmap made once in the server; 60 times a second it is copied to the
// next place of a bounce, 3 pixels a step each way, with its trail left behind, as the saver's
// picture moves. No pixel passes through this process after the start. It ends, with status 0,
// on the first key, button or pointer motion.

#include <X11/Xlib.h>

#include <cstdio>
#include <ctime>
#include <poll.h>

namespace {

constexpr int kPictureWidth = 213;
constexpr int kPictureHeight = 307;
constexpr long kFrameNanoseconds = 16'666'667;

void advance(timespec& tick)
{
    tick.tv_nsec += kFrameNanoseconds;
    if (tick.tv_nsec >= 1'000'000'000) {
        tick.tv_nsec -= 1'000'000'000;
        ++tick.tv_sec;
    }
}

} // namespace

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bounce_floor: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    const int depth = DefaultDepth(display, screen);

    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display, screen);
    attributes.event_mask = KeyPressMask | ButtonPressMask | PointerMotionMask;
    const Window window = XCreateWindow(display, root, 0, 0, unsigned(width), unsigned(height), 0, CopyFromParent,
        InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);

    // The picture: a few bands of colour, drawn once in the server.
    const Pixmap picture = XCreatePixmap(display, root, kPictureWidth, kPictureHeight, unsigned(depth));
    XGCValues values {};
    values.graphics_exposures = False;
    const GC gc = XCreateGC(display, picture, GCGraphicsExposures, &values);
    const unsigned long bands[] = { BlackPixel(display, screen), 0x806040ul, 0x4080c0ul, 0xc08040ul };
    for (int band = 0; band < 4; ++band) {
        XSetForeground(display, gc, bands[band]);
        XFillRectangle(display, picture, gc, 0, band * kPictureHeight / 4, kPictureWidth, kPictureHeight / 4 + 1);
    }
    XMapRaised(display, window);
    XFlush(display);

    int x = 0, y = 0, stepX = 3, stepY = 3;
    timespec tick {};
    clock_gettime(CLOCK_MONOTONIC, &tick);
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == KeyPress || event.type == ButtonPress || event.type == MotionNotify) {
                XCloseDisplay(display);
                return 0;
            }
        }
        x += stepX;
        y += stepY;
        if (x >= width - kPictureWidth || x <= 0)
            stepX = -stepX;
        if (y >= height - kPictureHeight || y <= 0)
            stepY = -stepY;
        XCopyArea(display, picture, window, gc, 0, 0, kPictureWidth, kPictureHeight, x, y);
        XFlush(display);
        advance(tick);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tick, nullptr);
    }
}
