/*
 * Runs a window's surface from show to hide and puts pixels on it through shared-memory buffers.
 * show() creates the surface, has the subclass give it a role and waits for the configure without
 * which veil() and present() do nothing. present() picks a buffer the compositor is not reading,
 * brings it up to date, attaches it and commits. Each buffer's stale rectangle and m_skipped carry
 * changes over from earlier presents, so only changed areas are copied.
 */
#include "platform/backends/wayland/WaylandWindow.h"

#include "platform/backends/wayland/WaylandConnection.h"
#include "platform/backends/wayland/WaylandOutputGeometry.h"
#include "platform/backends/wayland/WaylandShmBuffer.h"

#include <viewporter-client-protocol.h>
#include <wayland-client.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace ondessa::platform::wayland {

namespace {

// Both limits bound a wait on the compositor, so one that stops answering cannot block the caller
// for good.
constexpr auto kConfigureLimit = std::chrono::seconds(2);
constexpr auto kReleaseLimit = std::chrono::milliseconds(500);
constexpr std::size_t kMostBuffers = 2;

} // namespace

WaylandWindow::WaylandWindow(WaylandConnection& connection, WindowHandle handle, WindowKind kind, graphics::Rect bounds,
    EventPoster post)
    : m_connection(connection)
    , m_handle(handle)
    , m_kind(kind)
    , m_bounds(bounds)
    , m_post(std::move(post))
{
}

WaylandWindow::~WaylandWindow()
{
    // A subclass hides its window in its own destructor, while its role still exists.
    releaseBuffers();
}

void WaylandWindow::show()
{
    if (m_surface)
        return;
    destroyRetired();
    // A new surface has had no configure and been sent no scale or destination. Values left from
    // the last one would let present() attach too early and make describeBuffer() leave out
    // requests this surface needs.
    m_configured = false;
    m_describedScale = 0;
    m_describedDestination = {};
    m_surface = wl_compositor_create_surface(m_connection.globals().compositor);
    if (m_connection.globals().viewporter)
        m_viewport = wp_viewporter_get_viewport(m_connection.globals().viewporter, m_surface);
    createRole(m_surface);
    // If the limit passes first, the window counts as shown but present() and veil() return early
    // until a configure arrives.
    m_connection.dispatchUntil([this] { return m_configured; }, kConfigureLimit);
}

void WaylandWindow::hide()
{
    retire();
    destroyRetired();
}

void WaylandWindow::retire()
{
    // Only one retired surface is remembered, so an earlier one is destroyed before m_retired can
    // be overwritten.
    destroyRetired();
    if (!m_surface)
        return;
    if (m_frameCallback)
        wl_callback_destroy(m_frameCallback);
    m_frameCallback = nullptr;
    // The role and the viewport belong to the surface and go before it; xdg-shell demands that
    // order for its roles.
    destroyRole();
    if (m_viewport)
        wp_viewport_destroy(m_viewport);
    m_viewport = nullptr;
    // The surface itself stays until the window shows again or hides: the compositor may still
    // name it in events that follow its closing (a pointer's leave).
    m_retired = m_surface;
    m_surface = nullptr;
    // The compositor may still hold a buffer it read; fresh ones are made on the next show.
    releaseBuffers();
}

void WaylandWindow::destroyRetired()
{
    if (m_retired)
        wl_surface_destroy(m_retired);
    m_retired = nullptr;
}

void WaylandWindow::releaseBuffers()
{
    m_buffers.clear();
    m_skipped = {};
    m_veil.reset();
}

graphics::Point WaylandWindow::windowPoint(double x, double y) const
{
    return { int(std::floor(x * m_scale)), int(std::floor(y * m_scale)) };
}

void WaylandWindow::setBufferPixels(graphics::Size pixels, graphics::Size size)
{
    m_bufferPixels = pixels;
    m_surfaceSize = size;
}

bool WaylandWindow::hasOwnPixels() const
{
    return m_viewport && m_bufferPixels.width > 0 && m_bufferPixels.height > 0 && m_surfaceSize.width > 0
        && m_surfaceSize.height > 0;
}

graphics::Size WaylandWindow::bufferSize(graphics::Size store) const
{
    return hasOwnPixels() ? m_bufferPixels : store;
}

// Both are kept by the surface from commit to commit: sent only when they change, so a frame
// carries nothing but its buffer and its damage.
void WaylandWindow::describeBuffer()
{
    // With a viewport the destination alone sets the size on screen, so the buffer scale stays 1.
    const int scale = hasOwnPixels() ? 1 : m_scale;
    if (scale != m_describedScale) {
        wl_surface_set_buffer_scale(m_surface, scale);
        m_describedScale = scale;
    }
    if (hasOwnPixels() && m_surfaceSize != m_describedDestination) {
        wp_viewport_set_destination(m_viewport, m_surfaceSize.width, m_surfaceSize.height);
        m_describedDestination = m_surfaceSize;
    }
}

graphics::Rect WaylandWindow::copyInto(WaylandShmBuffer& buffer, const graphics::Surface& pixels, graphics::Rect rect) const
{
    const graphics::Size to = buffer.size();
    if (to == pixels.size()) {
        // Nothing is clipped here: `rect` must already lie inside the store, as present() sees to
        // by intersecting.
        for (int y = rect.y; y < rect.bottom(); ++y)
            std::memcpy(buffer.row(y) + std::size_t(rect.x) * 4, pixels.row(y) + rect.x, std::size_t(rect.width) * 4);
        return rect;
    }
    // Each buffer pixel shows the store's pixel nearest its centre.
    const graphics::Rect covered = WaylandOutputGeometry::sampledBy(rect, pixels.size(), to);
    // The column mapping is the same for each row, so it is worked out once.
    std::vector<int> columns(std::size_t(std::max(0, covered.width)));
    for (int x = 0; x < covered.width; ++x)
        columns[std::size_t(x)] = WaylandOutputGeometry::sampled(covered.x + x, to.width, pixels.width());
    for (int y = covered.y; y < covered.bottom(); ++y) {
        const graphics::Pixel* in = pixels.row(WaylandOutputGeometry::sampled(y, to.height, pixels.height()));
        auto* out = reinterpret_cast<graphics::Pixel*>(buffer.row(y)) + covered.x;
        for (int x = 0; x < covered.width; ++x)
            out[x] = in[columns[std::size_t(x)]];
    }
    return covered;
}

void WaylandWindow::askForFrame()
{
    if (m_frameCallback)
        return;
    static const wl_callback_listener listener = { .done = &WaylandWindow::frameDone };
    // The request takes effect with the next commit, so this must come before it. One pending
    // callback is enough; later commits do not ask again until it is done.
    m_frameCallback = wl_surface_frame(m_surface);
    wl_callback_add_listener(m_frameCallback, &listener, this);
}

void WaylandWindow::veil()
{
    if (!m_surface || !m_configured)
        return;
    // A fresh memfd reads as zeros: transparent black, written by nobody.
    const graphics::Size size = bufferSize({ m_bounds.width, m_bounds.height });
    // Needs a format with alpha, unlike the buffers of present(). Kept outside m_buffers, so
    // present() never picks it to draw into.
    m_veil = WaylandShmBuffer::create(m_connection.globals().shm, size, WL_SHM_FORMAT_ARGB8888);
    if (!m_veil)
        return;
    describeBuffer();
    wl_surface_attach(m_surface, m_veil->buffer(), 0, 0);
    wl_surface_damage_buffer(m_surface, 0, 0, size.width, size.height);
    askForFrame();
    wl_surface_commit(m_surface);
    wl_display_flush(m_connection.display());
}

void WaylandWindow::requestFrame()
{
    if (!m_surface)
        return;
    askForFrame();
    wl_surface_commit(m_surface);
    wl_display_flush(m_connection.display());
}

void WaylandWindow::frameDone(void* data, wl_callback* callback, std::uint32_t)
{
    auto& self = *static_cast<WaylandWindow*>(data);
    wl_callback_destroy(callback);
    // Clearing it ends framePending() and lets askForFrame() ask again.
    if (self.m_frameCallback == callback)
        self.m_frameCallback = nullptr;
}

void WaylandWindow::present(const graphics::Surface& pixels, std::span<const graphics::Rect> dirty)
{
    if (!m_surface || !m_configured || pixels.isEmpty())
        return;
    const graphics::Size size = bufferSize(pixels.size());
    // The buffers all share one size, as they are dropped together when it changes, so the first
    // speaks for the rest.
    if (!m_buffers.empty() && m_buffers.front().shm->size() != size) {
        m_buffers.clear();
        m_skipped = {}; // fresh buffers are filled whole
    }

    const auto freeBuffer = [this]() -> Buffer* {
        for (Buffer& buffer : m_buffers)
            if (!buffer.shm->busy())
                return &buffer;
        return nullptr;
    };
    Buffer* target = freeBuffer();
    bool fresh = false;
    if (!target && m_buffers.size() < kMostBuffers) {
        auto shm = WaylandShmBuffer::create(m_connection.globals().shm, size, WL_SHM_FORMAT_XRGB8888);
        if (!shm)
            return;
        // Marked stale all over, so the copy below fills it whole. The pointer is taken after the
        // push, which may move the elements.
        m_buffers.push_back({ std::move(shm), pixels.rect() });
        target = &m_buffers.back();
        fresh = true;
    }
    // Dispatching delivers the release events that clear a buffer's busy mark.
    if (!target && m_connection.dispatchUntil([&] { return freeBuffer() != nullptr; }, kReleaseLimit))
        target = freeBuffer();
    if (!target) {
        // The compositor holds both (it stalled): this change goes out with the next one.
        for (const graphics::Rect& rect : dirty)
            m_skipped = m_skipped.united(rect.intersected(pixels.rect()));
        return;
    }

    // What frames skipped while both buffers were busy changed goes into this one, copied and
    // damaged like its own changes.
    const graphics::Rect skipped = m_skipped;
    m_skipped = {};
    // The target lacks whatever went into the other buffer since its own last turn. Say A is shown
    // with change R1, which makes B stale by R1; when R2 then goes into B, the copy covers R1 and
    // R2 together, while the damage is R2 alone, since the screen already shows R1.
    graphics::Rect changed = target->stale.united(skipped);
    for (const graphics::Rect& rect : dirty)
        changed = changed.united(rect.intersected(pixels.rect()));
    if (!changed.isEmpty())
        copyInto(*target->shm, pixels, changed);
    target->stale = {};
    for (Buffer& other : m_buffers) {
        if (&other == target)
            continue;
        // The skipped changes reached no buffer but the target, so the others owe them as well as
        // this frame's.
        other.stale = other.stale.united(skipped);
        for (const graphics::Rect& rect : dirty)
            other.stale = other.stale.united(rect.intersected(pixels.rect()));
    }

    describeBuffer();
    wl_surface_attach(m_surface, target->shm->buffer(), 0, 0);
    // Damage is counted in buffer pixels, so a store rectangle is first mapped to the buffer
    // pixels that sample it.
    const auto damage = [&](graphics::Rect rect) {
        const graphics::Rect area = WaylandOutputGeometry::sampledBy(rect.intersected(pixels.rect()), pixels.size(), size);
        if (!area.isEmpty())
            wl_surface_damage_buffer(m_surface, area.x, area.y, area.width, area.height);
    };
    if (fresh)
        damage(pixels.rect()); // a buffer of a new size shows whole
    if (!skipped.isEmpty())
        damage(skipped);
    for (const graphics::Rect& rect : dirty)
        damage(rect);
    askForFrame();
    wl_surface_commit(m_surface);
    // From here freeBuffer() passes this buffer over until the compositor releases it.
    target->shm->markBusy();
    wl_display_flush(m_connection.display());
}

} // namespace ondessa::platform::wayland
