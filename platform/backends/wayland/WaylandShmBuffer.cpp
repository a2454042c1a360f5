/*
 * Puts pixel memory in an anonymous file, maps it here and offers the same pages to the compositor
 * as a wl_buffer. create() returns either a finished object or null, released() clears the flag
 * that markBusy() sets, and the destructor gives back the buffer and the mapping.
 */
#include "platform/backends/wayland/WaylandShmBuffer.h"

#include <wayland-client.h>

#include <limits>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace ondessa::platform::wayland {


void WaylandShmBuffer::released(void* data, wl_buffer*)
{
    static_cast<WaylandShmBuffer*>(data)->m_busy = false;
}

std::unique_ptr<WaylandShmBuffer> WaylandShmBuffer::create(wl_shm* shm, graphics::Size size, std::uint32_t format, int stride)
{
    if (!shm || size.width <= 0 || size.height <= 0)
        return nullptr;
    // The division keeps width * 4 within int. A width of 1920 gives a stride of 7680, and 1080
    // such rows need 8,294,400 bytes.
    if (stride == 0) {
        if (size.width > std::numeric_limits<int>::max() / 4)
            return nullptr;
        stride = size.width * 4;
    }
    const std::size_t length = std::size_t(stride) * std::size_t(size.height);
    // The pool's size travels as a signed 32-bit number, so a longer buffer is refused before the
    // cast below.
    if (stride < size.width * 4 || length > std::size_t(std::numeric_limits<std::int32_t>::max()))
        return nullptr;

    const int descriptor = memfd_create("ondessa-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (descriptor < 0)
        return nullptr;
    std::unique_ptr<WaylandShmBuffer> result(new WaylandShmBuffer);
    void* memory = MAP_FAILED;
    if (ftruncate(descriptor, off_t(length)) == 0) {
        // The compositor maps it too: a sealed size means it can never be cut short under it.
        fcntl(descriptor, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
        memory = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    }
    if (memory == MAP_FAILED) {
        close(descriptor);
        return nullptr;
    }
    result->m_memory = static_cast<std::uint8_t*>(memory);
    result->m_length = length;
    result->m_size = size;
    result->m_stride = stride;
    wl_shm_pool* pool = wl_shm_create_pool(shm, descriptor, std::int32_t(length));
    result->m_buffer = wl_shm_pool_create_buffer(pool, 0, size.width, size.height, stride, format);
    wl_shm_pool_destroy(pool); // the buffer keeps the memory
    close(descriptor);
    static const wl_buffer_listener listener = { .release = &WaylandShmBuffer::released };
    // The listener keeps the object's raw address, which stays the same when the unique_ptr moves
    // to the caller.
    wl_buffer_add_listener(result->m_buffer, &listener, result.get());
    return result;
}

WaylandShmBuffer::~WaylandShmBuffer()
{
    // Once the proxy is destroyed, no release event can reach this object.
    if (m_buffer)
        wl_buffer_destroy(m_buffer);
    if (m_memory)
        munmap(m_memory, m_length);
}

} // namespace ondessa::platform::wayland
