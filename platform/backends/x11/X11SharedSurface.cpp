// Surfaces whose pixels the X server reads straight from shared memory.

#include "platform/backends/x11/X11Backend.h"

#include "platform/backends/x11/X11ErrorTrap.h"

#include <sys/ipc.h>
#include <sys/shm.h>

namespace ondessa::platform::x11 {

graphics::Surface X11Backend::allocateSurface(graphics::Size size, graphics::Pixel fill)
{
    // Only pixels already in the server's layout can be read where they are.
    if (!m_sharedMemoryAvailable || m_layout != PixelLayout::Direct || size.width <= 0 || size.height <= 0)
        return graphics::Surface(size.width, size.height, fill);

    auto shared = std::make_unique<SharedSurface>();
    XImage* image = XShmCreateImage(m_display, m_visual, unsigned(m_depth), ZPixmap, nullptr, &shared->segment,
        unsigned(size.width), unsigned(size.height));
    if (!image)
        return graphics::Surface(size.width, size.height, fill);
    if (image->bytes_per_line != size.width * 4 || image->bits_per_pixel != 32) {
        XDestroyImage(image);
        return graphics::Surface(size.width, size.height, fill);
    }
    const std::size_t bytes = std::size_t(image->bytes_per_line) * std::size_t(size.height);
    shared->segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* address = shared->segment.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(shared->segment.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        if (shared->segment.shmid >= 0)
            shmctl(shared->segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return graphics::Surface(size.width, size.height, fill);
    }
    shared->segment.shmaddr = image->data = static_cast<char*>(address);
    shared->segment.readOnly = True; // the server only reads from it

    X11ErrorTrap trap(m_display);
    XShmAttach(m_display, &shared->segment);
    const int error = trap.finish();
    shmctl(shared->segment.shmid, IPC_RMID, nullptr); // gone with the last detach, however we end
    if (error != Success) {
        image->data = nullptr;
        XDestroyImage(image);
        shmdt(address);
        return graphics::Surface(size.width, size.height, fill);
    }
    shared->image = image;

    SharedSurface* raw = shared.release();
    m_sharedSurfaces->byAddress.emplace(address, raw);
    std::shared_ptr<void> keeper(raw, [registry = m_sharedSurfaces](void* pointer) {
        auto* surface = static_cast<SharedSurface*>(pointer);
        registry->byAddress.erase(surface->segment.shmaddr);
        if (registry->display) {
            XShmDetach(registry->display, &surface->segment);
            XSync(registry->display, False); // the server lets go before we do
        }
        surface->image->data = nullptr;
        XDestroyImage(surface->image);
        shmdt(surface->segment.shmaddr);
        delete surface;
    });
    return graphics::Surface::overMemory(size.width, size.height, static_cast<graphics::Pixel*>(address), std::move(keeper), fill);
}

X11Backend::SharedSurface* X11Backend::sharedSurfaceFor(const graphics::Surface& surface) const
{
    const auto found = m_sharedSurfaces->byAddress.find(surface.data());
    if (found == m_sharedSurfaces->byAddress.end())
        return nullptr;
    SharedSurface* shared = found->second;
    return shared->image->width == surface.width() && shared->image->height == surface.height() ? shared : nullptr;
}

} // namespace ondessa::platform::x11
