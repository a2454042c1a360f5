/*
 * Reads one output's picture from the compositor and writes it into a surface. capture() runs the
 * protocol: it asks for a frame, waits until a buffer is described, has the frame copied into
 * shared memory and waits again for the outcome. The listeners do no more than note events in a
 * FrameState, which those waits watch. convert() then needs no connection: it clips, turns,
 * samples and reorders colour channels from plain memory.
 */
#include "platform/backends/wayland/WaylandScreencopy.h"

#include "platform/backends/wayland/WaylandConnection.h"
#include "platform/backends/wayland/WaylandOutputGeometry.h"
#include "platform/backends/wayland/WaylandShmBuffer.h"

#include <wayland-client.h>
#include <wlr-screencopy-unstable-v1-client-protocol.h>

#include <cstring>
#include <memory>
#include <vector>

namespace ondessa::platform::wayland {

namespace {

// Applies to each of the two waits in capture() separately, so one capture can block for about
// twice this long.
constexpr auto kCaptureLimit = std::chrono::seconds(2);

// What the compositor says of one frame as it is copied.
struct FrameState {
    std::uint32_t format = 0;
    graphics::Size size;
    int stride = 0;
    bool offered = false; // a shm format came
    bool described = false; // every buffer kind came (version 3), or the shm one (earlier)
    bool yInverted = false;
    bool ready = false;
    bool failed = false;
    bool versionThree = false;
};

void bufferOffered(void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width, std::uint32_t height,
    std::uint32_t stride)
{
    auto& state = *static_cast<FrameState*>(data);
    const bool readable = format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888
        || format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
    // The first offer is taken whatever its format, and a later one replaces it if we can read it.
    // An unreadable format followed by XRGB8888 leaves XRGB8888; the other way round, XRGB8888
    // stays. If none is readable, convert() refuses the format.
    if (state.offered && !readable)
        return;
    state.offered = true;
    state.format = format;
    state.size = { int(width), int(height) };
    state.stride = int(stride);
    // Before version 3 no event closes the list of buffer kinds, so the shm offer itself must end
    // the wait.
    if (!state.versionThree)
        state.described = true;
}

void flagsCame(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags)
{
    // The compositor sends the flags after the copy is requested and before "ready", so the value
    // counts once "ready" has come.
    static_cast<FrameState*>(data)->yInverted = flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
}

void readyCame(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t)
{
    static_cast<FrameState*>(data)->ready = true;
}

void failedCame(void* data, zwlr_screencopy_frame_v1*)
{
    static_cast<FrameState*>(data)->failed = true;
}

void damageCame(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { }
// We copy through shared memory, so these offers are passed over. The empty handler is still
// needed: libwayland aborts on an event whose listener entry is null.
void dmabufOffered(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) { }

void bufferKindsDone(void* data, zwlr_screencopy_frame_v1*)
{
    static_cast<FrameState*>(data)->described = true;
}

const zwlr_screencopy_frame_v1_listener kFrameListener = { .buffer = bufferOffered,
    .flags = flagsCame,
    .ready = readyCame,
    .failed = failedCame,
    .damage = damageCame,
    .linux_dmabuf = dmabufOffered,
    .buffer_done = bufferKindsDone };

} // namespace

bool WaylandScreencopy::capture(wl_output* output, Placement placement, graphics::Rect from, graphics::Surface& target,
    graphics::Point at)
{
    zwlr_screencopy_manager_v1* manager = m_connection.globals().screencopy;
    if (!manager || !output)
        return false;
    // The listener holds a pointer to this local, so the frame must be destroyed before the
    // function returns; every path that creates the frame does so.
    FrameState state;
    state.versionThree = zwlr_screencopy_manager_v1_get_version(manager) >= 3;
    zwlr_screencopy_frame_v1* frame = zwlr_screencopy_manager_v1_capture_output(manager, 0, output);
    zwlr_screencopy_frame_v1_add_listener(frame, &kFrameListener, &state);
    // Declared outside the branch because the pixels are read by convert() after the frame is
    // gone.
    std::unique_ptr<WaylandShmBuffer> buffer;
    bool copied = false;
    // A failure ends the wait as well, so it has to be told apart afterwards. The list of kinds
    // can also close without a shm offer, and then there is no size or format to make a buffer
    // from.
    if (m_connection.dispatchUntil([&] { return state.described || state.failed; }, kCaptureLimit) && !state.failed
        && state.offered) {
        // The protocol wants a buffer of exactly the offered size, format and stride; another one
        // makes the copy a protocol error.
        buffer = WaylandShmBuffer::create(m_connection.globals().shm, state.size, state.format, state.stride);
        if (buffer) {
            zwlr_screencopy_frame_v1_copy(frame, buffer->buffer());
            copied = m_connection.dispatchUntil([&] { return state.ready || state.failed; }, kCaptureLimit) && state.ready;
        }
    }
    zwlr_screencopy_frame_v1_destroy(frame);
    if (!copied)
        return false;
    return convert(buffer->row(0), buffer->stride(), state.format, state.yInverted, state.size, placement, from, target, at);
}

bool WaylandScreencopy::convert(const std::uint8_t* pixels, int stride, std::uint32_t format, bool yInverted,
    graphics::Size size, Placement placement, graphics::Rect from, graphics::Surface& target, graphics::Point at)
{
    const bool swapped = format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
    // Also turns away the unreadable format that bufferOffered() may have kept.
    if (!swapped && format != WL_SHM_FORMAT_XRGB8888 && format != WL_SHM_FORMAT_ARGB8888)
        return false;
    const graphics::Size shown = WaylandOutputGeometry::shownPixels(size, placement.transform);
    // An empty desktop size means no sampling: one desktop pixel for each shown pixel.
    const graphics::Size desktop = placement.desktop.width > 0 && placement.desktop.height > 0 ? placement.desktop : shown;
    graphics::Point to = at;
    const graphics::Rect source = graphics::clipCopy(from, { 0, 0, desktop.width, desktop.height }, to, target.rect());
    // Nothing to copy is a success, unlike a format we cannot read.
    if (source.isEmpty())
        return true;
    // The top byte is dropped and replaced, since the X formats leave it undefined. Copying the
    // bytes out avoids reading a word through a byte pointer.
    const auto converted = [swapped](const std::uint8_t* in) {
        std::uint32_t value;
        std::memcpy(&value, in, 4); // little-endian words, as wl_shm defines them
        // Red and blue change places while green stays: 0x00112233 becomes 0x00332211.
        if (swapped)
            value = (value & 0x0000FF00u) | ((value & 0xFFu) << 16) | ((value >> 16) & 0xFFu);
        return graphics::kOpaque | (value & 0x00FFFFFFu);
    };
    // Compared with the framebuffer's own size, so neither turning nor sampling is needed on this
    // path.
    if (placement.transform == 0 && desktop == size) {
        // As the output shows it, pixel for pixel: row by row.
        for (int y = 0; y < source.height; ++y) {
            // With 1080 inverted rows, row 0 of the picture is stored as row 1079.
            const int row = yInverted ? size.height - 1 - (source.y + y) : source.y + y;
            // The offset is computed in size_t, as row times stride may exceed an int on a large
            // framebuffer.
            const auto* in = pixels + std::size_t(row) * std::size_t(stride) + std::size_t(source.x) * 4;
            graphics::Pixel* out = target.row(to.y + y) + to.x;
            for (int x = 0; x < source.width; ++x)
                out[x] = converted(in + std::size_t(x) * 4);
        }
        return true;
    }
    // The sampled column does not depend on the row, so it is worked out once per column and
    // reused for each row.
    std::vector<int> columns(std::size_t(source.width));
    for (int x = 0; x < source.width; ++x)
        columns[std::size_t(x)] = WaylandOutputGeometry::sampled(source.x + x, desktop.width, shown.width);
    for (int y = 0; y < source.height; ++y) {
        const int shownRow = WaylandOutputGeometry::sampled(source.y + y, desktop.height, shown.height);
        graphics::Pixel* out = target.row(to.y + y) + to.x;
        for (int x = 0; x < source.width; ++x) {
            // Two steps in this order: the desktop pixel has been sampled to a shown pixel, which
            // is now turned back to the framebuffer. With a quarter turn, neighbours in a shown
            // row lie in different framebuffer rows, so the row is found anew for each pixel.
            const graphics::Point read
                = WaylandOutputGeometry::framebufferPoint({ columns[std::size_t(x)], shownRow }, size, placement.transform);
            // The inversion concerns how rows are stored, so it comes after the turn and uses the
            // framebuffer's height, not the shown one.
            const int row = yInverted ? size.height - 1 - read.y : read.y;
            out[x] = converted(pixels + std::size_t(row) * std::size_t(stride) + std::size_t(read.x) * 4);
        }
    }
    return true;
}

} // namespace ondessa::platform::wayland
