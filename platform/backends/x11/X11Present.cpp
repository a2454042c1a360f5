#include "platform/backends/x11/X11Backend.h"

#include "platform/backends/x11/X11ErrorTrap.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

namespace ondessa::platform::x11 {

namespace {

// Places an 8-bit channel into the bits of a visual's mask.
unsigned long channelBits(std::uint8_t value, unsigned long mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask);
    const unsigned long scaled = width >= 8 ? (unsigned long)value << (width - 8) : (unsigned long)value >> (8 - width);
    return (scaled << shift) & mask;
}

// Rows of a window's shared image: the whole window up to about 2 MB, which holds a moving
// picture's rectangle in one band without keeping a second screen-sized buffer for the server.
int sharedImageRows(int width, int height)
{
    constexpr int kSharedBytes = 2 << 20;
    return std::clamp(kSharedBytes / std::max(1, width * 4), 1, std::max(1, height));
}

} // namespace

GC X11Backend::graphicsContext(::Window window)
{
    if (!m_gc)
        m_gc = XCreateGC(m_display, window, 0, nullptr);
    return m_gc;
}

void X11Backend::present(WindowHandle window, const graphics::Surface& surface, std::span<const graphics::Rect> dirty)
{
    WindowState* state = findWindow(window);
    if (!state || surface.isEmpty())
        return;
    const graphics::Rect limit = surface.rect().intersected({ 0, 0, state->bounds.width, state->bounds.height });
    if (limit.isEmpty())
        return;

    if (SharedSurface* shared = sharedSurfaceFor(surface)) {
        const GC gc = graphicsContext(state->xWindow);
        for (const graphics::Rect& rect : dirty) {
            const graphics::Rect area = rect.intersected(limit);
            if (area.isEmpty())
                continue;
            XShmPutImage(m_display, state->xWindow, gc, shared->image, area.x, area.y, area.x, area.y,
                unsigned(area.width), unsigned(area.height), True);
            shared->putPending = true;
        }
        XFlush(m_display);
        return;
    }

    if (m_sharedMemoryAvailable) {
        const int rows = sharedImageRows(state->bounds.width, state->bounds.height);
        const bool fits = state->shared && state->shared->image->width == state->bounds.width
            && state->shared->image->height == rows;
        if (!fits) {
            destroySharedImage(*state);
            createSharedImage(*state, state->bounds.width, rows);
        }
    }

    if (!state->shared) {
        for (const graphics::Rect& rect : dirty) {
            const graphics::Rect area = rect.intersected(limit);
            if (!area.isEmpty())
                presentWithoutSharing(*state, surface, area);
        }
        XFlush(m_display);
        return;
    }

    // The segment holds a band of whole rows; taller areas go out band by band, each once the
    // server has finished reading the one before. A moving picture fits in one band.
    XImage& image = *state->shared->image;
    const GC gc = graphicsContext(state->xWindow);
    for (const graphics::Rect& rect : dirty) {
        const graphics::Rect area = rect.intersected(limit);
        for (int top = area.y; top < area.bottom(); top += image.height) {
            const graphics::Rect band { area.x, top, area.width, std::min(image.height, area.bottom() - top) };
            waitForSharedImage(*state);
            copyPixels(surface, band, image, { band.x, 0 });
            XShmPutImage(m_display, state->xWindow, gc, &image, band.x, 0, band.x, band.y, unsigned(band.width),
                unsigned(band.height), True);
            state->shared->putPending = true;
        }
    }
    XFlush(m_display);
}

void X11Backend::copyPixels(const graphics::Surface& surface, graphics::Rect area, XImage& image, graphics::Point to) const
{
    if (m_layout == PixelLayout::Direct) {
        for (int y = 0; y < area.height; ++y) {
            char* target = image.data + std::size_t(to.y + y) * std::size_t(image.bytes_per_line) + std::size_t(to.x) * 4;
            std::memcpy(target, surface.row(area.y + y) + area.x, std::size_t(area.width) * 4);
        }
        return;
    }
    for (int y = 0; y < area.height; ++y) {
        const graphics::Pixel* source = surface.row(area.y + y) + area.x;
        for (int x = 0; x < area.width; ++x) {
            const graphics::Pixel p = source[x];
            const unsigned long value = channelBits(graphics::redOf(p), m_visual->red_mask)
                | channelBits(graphics::greenOf(p), m_visual->green_mask) | channelBits(graphics::blueOf(p), m_visual->blue_mask);
            XPutPixel(&image, to.x + x, to.y + y, value);
        }
    }
}

void X11Backend::presentWithoutSharing(WindowState& state, const graphics::Surface& surface, graphics::Rect area)
{
    const GC gc = graphicsContext(state.xWindow);
    if (m_layout == PixelLayout::Direct) {
        // Our pixels are already the server's: describe the surface as an image and send it.
        XImage image {};
        image.width = surface.width();
        image.height = surface.height();
        image.format = ZPixmap;
        image.data = const_cast<char*>(reinterpret_cast<const char*>(surface.data()));
        image.byte_order = m_clientByteOrder;
        image.bitmap_unit = 32;
        image.bitmap_bit_order = m_clientByteOrder;
        image.bitmap_pad = 32;
        image.depth = m_depth;
        image.bytes_per_line = int(surface.strideBytes());
        image.bits_per_pixel = 32;
        image.red_mask = m_visual->red_mask;
        image.green_mask = m_visual->green_mask;
        image.blue_mask = m_visual->blue_mask;
        if (!XInitImage(&image))
            return;
        XPutImage(m_display, state.xWindow, gc, &image, area.x, area.y, area.x, area.y, unsigned(area.width),
            unsigned(area.height));
        return;
    }
    XImage* image = XCreateImage(m_display, m_visual, unsigned(m_depth), ZPixmap, 0, nullptr, unsigned(area.width),
        unsigned(area.height), 32, 0);
    if (!image)
        return;
    image->data = static_cast<char*>(std::malloc(std::size_t(image->bytes_per_line) * std::size_t(area.height)));
    if (!image->data) {
        XDestroyImage(image);
        return;
    }
    copyPixels(surface, area, *image, { 0, 0 });
    XPutImage(m_display, state.xWindow, gc, image, 0, 0, area.x, area.y, unsigned(area.width), unsigned(area.height));
    XDestroyImage(image); // frees the pixels too
}

bool X11Backend::createSharedImage(WindowState& state, int width, int height)
{
    auto shared = std::make_unique<SharedImage>();
    XImage* image = XShmCreateImage(m_display, m_visual, unsigned(m_depth), ZPixmap, nullptr, &shared->segment,
        unsigned(width), unsigned(height));
    if (!image)
        return false;
    const std::size_t bytes = std::size_t(image->bytes_per_line) * std::size_t(image->height);
    shared->segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shared->segment.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    void* address = shmat(shared->segment.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(shared->segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return false;
    }
    shared->segment.shmaddr = image->data = static_cast<char*>(address);
    shared->segment.readOnly = False;

    X11ErrorTrap trap(m_display);
    XShmAttach(m_display, &shared->segment);
    const int error = trap.finish();
    // Marked for removal now, so it cannot outlive us however we end.
    shmctl(shared->segment.shmid, IPC_RMID, nullptr);
    if (error != Success) {
        // The server cannot reach our memory (another machine, another namespace): send pixels instead.
        image->data = nullptr;
        XDestroyImage(image);
        shmdt(address);
        m_sharedMemoryAvailable = false;
        return false;
    }
    shared->image = image;
    state.shared = std::move(shared);
    return true;
}

void X11Backend::disableSharedMemory()
{
    m_sharedMemoryAvailable = false;
    for (auto& [handle, state] : m_windows)
        destroySharedImage(state);
}

void X11Backend::destroySharedImage(WindowState& state)
{
    if (!state.shared)
        return;
    SharedImage& shared = *state.shared;
    XShmDetach(m_display, &shared.segment);
    XSync(m_display, False); // the server lets go before we do
    shared.image->data = nullptr;
    XDestroyImage(shared.image);
    shmdt(shared.segment.shmaddr);
    state.shared.reset();
}

void X11Backend::waitForSharedImage(WindowState& state)
{
    SharedImage& shared = *state.shared;
    waitForPuts([&] { return shared.putPending; });
}

void X11Backend::noteCompletion(const XShmCompletionEvent& completion)
{
    for (auto& [handle, state] : m_windows)
        if (state.shared && state.shared->segment.shmseg == completion.shmseg)
            state.shared->putPending = false;
    for (auto& [address, shared] : m_sharedSurfaces->byAddress)
        if (shared->segment.shmseg == completion.shmseg)
            shared->putPending = false;
}

void X11Backend::waitForPuts(const std::function<bool()>& stillPending)
{
    const TimePoint giveUp = Clock::now() + std::chrono::seconds(1);
    while (stillPending()) {
        XEvent event;
        if (XCheckTypedEvent(m_display, m_shmCompletionType, &event)) {
            noteCompletion(reinterpret_cast<const XShmCompletionEvent&>(event));
            continue;
        }
        const auto remaining = std::chrono::duration_cast<std::chrono::microseconds>(giveUp - Clock::now()).count();
        if (remaining <= 0) {
            // The server has carried out everything once XSync returns.
            XSync(m_display, False);
            for (auto& [handle, state] : m_windows)
                if (state.shared)
                    state.shared->putPending = false;
            for (auto& [address, shared] : m_sharedSurfaces->byAddress)
                shared->putPending = false;
            return;
        }
        readSocket(int(remaining));
    }
}

void X11Backend::waitForNextFrame()
{
    XFlush(m_display);
    const TimePoint current = Clock::now();
    TimePoint tick = m_lastFrameTick + kFramePeriod;
    if (m_lastFrameTick == TimePoint {} || current - tick > kFramePeriod) {
        // First frame, or more than a frame late: start the beat again from now.
        m_lastFrameTick = current;
        XEventsQueued(m_display, QueuedAfterReading);
    } else {
        m_lastFrameTick = tick;
        // Sleep through to the tick: input and the server's "put done" notes stay in the socket
        // until the next poll reads them, so a frame costs one wake-up, not one per message.
        std::this_thread::sleep_until(tick);
    }
    // The program draws again as soon as this returns: surfaces the server reads directly must
    // have been read by then (long since, normally, so this is one look at the socket).
    waitForPuts([&] {
        for (const auto& [address, shared] : m_sharedSurfaces->byAddress)
            if (shared->putPending)
                return true;
        return false;
    });
}

} // namespace ondessa::platform::x11
