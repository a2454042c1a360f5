#pragma once
// One wl_buffer in memory shared with the compositor (a sealed-size memfd). The compositor
// reads it after a commit until it releases it; `busy` says it has not yet, and the buffer must
// not be written meanwhile.

#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <memory>

struct wl_buffer;
struct wl_shm;

namespace ondessa::platform::wayland {

class WaylandShmBuffer {
public:
    // A buffer of `size` pixels in wl_shm `format` with `stride` bytes a row (0: 4 a pixel);
    // null when the memory or the buffer cannot be had.
    static std::unique_ptr<WaylandShmBuffer> create(wl_shm* shm, graphics::Size size, std::uint32_t format, int stride = 0);
    ~WaylandShmBuffer();
    WaylandShmBuffer(const WaylandShmBuffer&) = delete;
    WaylandShmBuffer& operator=(const WaylandShmBuffer&) = delete;

    wl_buffer* buffer() const { return m_buffer; }
    graphics::Size size() const { return m_size; }
    int stride() const { return m_stride; }
    std::uint8_t* row(int y) const { return m_memory + std::size_t(y) * std::size_t(m_stride); }
    bool busy() const { return m_busy; }
    // Attached and committed: the compositor holds it until it releases it.
    void markBusy() { m_busy = true; }

private:
    WaylandShmBuffer() = default;
    static void released(void* data, wl_buffer* buffer);

    wl_buffer* m_buffer = nullptr;
    std::uint8_t* m_memory = nullptr;
    std::size_t m_length = 0;
    graphics::Size m_size;
    int m_stride = 0;
    bool m_busy = false;
};

} // namespace ondessa::platform::wayland
