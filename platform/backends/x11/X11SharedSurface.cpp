// Memory the X server reads from and writes into directly: the windows' bands and the capture
// band come from here; backing stores are made here too, in ordinary memory (X11BackingStore.h).

#include "platform/backends/x11/X11Backend.h"

#include "platform/backends/x11/X11BackingStore.h"
#include "platform/backends/x11/X11ErrorTrap.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

namespace ondessa::platform::x11 {

std::shared_ptr<X11Backend::SharedImage> X11Backend::createSharedImage(Visual* visual, int depth, int width, int height)
{
    if (!m_sharedMemoryAvailable || width <= 0 || height <= 0)
        return nullptr;
    auto shared = std::make_unique<SharedImage>();
    XImage* image = XShmCreateImage(m_display, visual, unsigned(depth), ZPixmap, nullptr, &shared->segment,
        unsigned(width), unsigned(height));
    if (!image)
        return nullptr;
    const std::size_t bytes = std::size_t(image->bytes_per_line) * std::size_t(height);
    shared->segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* address = shared->segment.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(shared->segment.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        if (shared->segment.shmid >= 0)
            shmctl(shared->segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return nullptr;
    }
    shared->segment.shmaddr = image->data = static_cast<char*>(address);
    shared->segment.readOnly = False; // captures land in it
#if defined(MADV_POPULATE_WRITE)
    // All pages in one call: on virtual machines a fault for each fresh page costs far more.
    madvise(address, bytes, MADV_POPULATE_WRITE);
#endif

    X11ErrorTrap trap(m_display);
    XShmAttach(m_display, &shared->segment);
    const int error = trap.finish();
    shmctl(shared->segment.shmid, IPC_RMID, nullptr); // gone with the last detach, however we end
    if (error != Success) {
        // The server cannot reach our memory (another machine, another namespace): send pixels instead.
        image->data = nullptr;
        XDestroyImage(image);
        shmdt(address);
        m_sharedMemoryAvailable = false;
        return nullptr;
    }
    shared->image = image;

    SharedImage* raw = shared.release();
    m_sharedImages->live.insert(raw);
    return std::shared_ptr<SharedImage>(raw, [registry = m_sharedImages](SharedImage* released) {
        registry->live.erase(released);
        if (registry->display) {
            XShmDetach(registry->display, &released->segment);
            XSync(registry->display, False); // the server lets go before we do
        }
        released->image->data = nullptr;
        XDestroyImage(released->image);
        shmdt(released->segment.shmaddr);
        delete released;
    });
}

std::unique_ptr<WindowBackingStore> X11Backend::createBackingStore(WindowHandle window, graphics::Size size, graphics::Pixel fill)
{
    return std::make_unique<X11BackingStore>(*this, window, size, fill);
}

void X11Backend::destroySharedImage(WindowState& state)
{
    state.shared.reset();
}

void X11Backend::disableSharedMemory()
{
    m_sharedMemoryAvailable = false;
    m_captureBand.reset();
    for (auto& [handle, state] : m_windows)
        destroySharedImage(state);
}

void X11Backend::noteCompletion(const XShmCompletionEvent& completion)
{
    for (SharedImage* shared : m_sharedImages->live)
        if (shared->segment.shmseg == completion.shmseg)
            shared->putPending = false;
}

void X11Backend::waitForSharedImage(const SharedImage& shared)
{
    waitForPuts([&] { return shared.putPending; });
}

} // namespace ondessa::platform::x11
