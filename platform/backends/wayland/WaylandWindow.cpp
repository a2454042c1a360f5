#include "platform/backends/wayland/WaylandWindow.h"

#include "platform/backends/wayland/WaylandConnection.h"
#include "platform/backends/wayland/WaylandShmBuffer.h"

#include <wayland-client.h>

#include <cstring>

namespace ondessa::platform::wayland {

namespace {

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
    m_configured = false;
    m_surface = wl_compositor_create_surface(m_connection.globals().compositor);
    createRole(m_surface);
    m_connection.dispatchUntil([this] { return m_configured; }, kConfigureLimit);
}

void WaylandWindow::hide()
{
    retire();
    destroyRetired();
}

void WaylandWindow::retire()
{
    destroyRetired();
    if (!m_surface)
        return;
    if (m_frameCallback)
        wl_callback_destroy(m_frameCallback);
    m_frameCallback = nullptr;
    destroyRole();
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

void WaylandWindow::askForFrame()
{
    if (m_frameCallback)
        return;
    static const wl_callback_listener listener = { .done = &WaylandWindow::frameDone };
    m_frameCallback = wl_surface_frame(m_surface);
    wl_callback_add_listener(m_frameCallback, &listener, this);
}

void WaylandWindow::veil()
{
    if (!m_surface || !m_configured)
        return;
    // A fresh memfd reads as zeros: transparent black, written by nobody.
    m_veil = WaylandShmBuffer::create(m_connection.globals().shm, { m_bounds.width, m_bounds.height }, WL_SHM_FORMAT_ARGB8888);
    if (!m_veil)
        return;
    wl_surface_set_buffer_scale(m_surface, m_scale);
    wl_surface_attach(m_surface, m_veil->buffer(), 0, 0);
    wl_surface_damage_buffer(m_surface, 0, 0, m_bounds.width, m_bounds.height);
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
    if (self.m_frameCallback == callback)
        self.m_frameCallback = nullptr;
}

void WaylandWindow::present(const graphics::Surface& pixels, std::span<const graphics::Rect> dirty)
{
    if (!m_surface || !m_configured || pixels.isEmpty())
        return;
    if (!m_buffers.empty() && m_buffers.front().shm->size() != pixels.size()) {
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
    if (!target && m_buffers.size() < kMostBuffers) {
        auto shm = WaylandShmBuffer::create(m_connection.globals().shm, pixels.size(), WL_SHM_FORMAT_XRGB8888);
        if (!shm)
            return;
        m_buffers.push_back({ std::move(shm), pixels.rect() });
        target = &m_buffers.back();
    }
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
    graphics::Rect changed = target->stale.united(skipped);
    for (const graphics::Rect& rect : dirty)
        changed = changed.united(rect.intersected(pixels.rect()));
    for (int y = changed.y; y < changed.y + changed.height; ++y)
        std::memcpy(target->shm->row(y) + std::size_t(changed.x) * 4, pixels.row(y) + changed.x,
            std::size_t(changed.width) * 4);
    target->stale = {};
    for (Buffer& other : m_buffers) {
        if (&other == target)
            continue;
        other.stale = other.stale.united(skipped);
        for (const graphics::Rect& rect : dirty)
            other.stale = other.stale.united(rect.intersected(pixels.rect()));
    }

    wl_surface_set_buffer_scale(m_surface, m_scale);
    wl_surface_attach(m_surface, target->shm->buffer(), 0, 0);
    if (!skipped.isEmpty())
        wl_surface_damage_buffer(m_surface, skipped.x, skipped.y, skipped.width, skipped.height);
    for (const graphics::Rect& rect : dirty)
        wl_surface_damage_buffer(m_surface, rect.x, rect.y, rect.width, rect.height);
    askForFrame();
    wl_surface_commit(m_surface);
    target->shm->markBusy();
    wl_display_flush(m_connection.display());
}

} // namespace ondessa::platform::wayland
