#include "platform/backends/x11/X11SharedMemory.h"

#include "platform/backends/x11/X11ErrorTrap.h"

#include <string>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

namespace ondessa::platform::x11 {

namespace {

// Shared memory only works with a server on this machine, reached through its local socket.
bool isLocalConnection(Display* display)
{
    const std::string name = DisplayString(display);
    return name.starts_with(":") || name.starts_with("unix:") || name.starts_with("/");
}

} // namespace

X11SharedMemory::X11SharedMemory(Display* display)
    : m_display(display)
{
    m_registry->display = display; // so an image let go is detached from the server at once
}

X11SharedMemory::~X11SharedMemory()
{
    m_registry->display = nullptr;
}

void X11SharedMemory::initialize(int clientByteOrder)
{
    // Asked for by name first: Xlib warns on stderr when a server lacks an extension it is used on.
    int major = 0, minor = 0;
    int opcode = 0, firstEvent = 0, firstError = 0;
    Bool sharedPixmaps = False;
    if (isLocalConnection(m_display) && XQueryExtension(m_display, "MIT-SHM", &opcode, &firstEvent, &firstError)
        && XShmQueryVersion(m_display, &major, &minor, &sharedPixmaps) && ImageByteOrder(m_display) == clientByteOrder) {
        m_available = true; // confirmed by the first attach, which fails on a remote server
        m_completionType = XShmGetEventBase(m_display) + ShmCompletion;
    }
}

std::shared_ptr<X11SharedMemory::Image> X11SharedMemory::create(Visual* visual, int depth, int width, int height)
{
    if (!m_available || width <= 0 || height <= 0)
        return nullptr;
    auto shared = std::make_unique<Image>();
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
        m_available = false;
        return nullptr;
    }
    shared->image = image;

    Image* raw = shared.release();
    m_registry->live.insert(raw);
    return std::shared_ptr<Image>(raw, [registry = m_registry](Image* released) {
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

void X11SharedMemory::noteCompletion(const XShmCompletionEvent& completion)
{
    for (Image* shared : m_registry->live)
        if (shared->segment.shmseg == completion.shmseg)
            shared->putPending = false;
}

bool X11SharedMemory::anyPutPending() const
{
    for (const Image* shared : m_registry->live)
        if (shared->putPending)
            return true;
    return false;
}

void X11SharedMemory::forgetPendingPuts()
{
    for (Image* shared : m_registry->live)
        shared->putPending = false;
}

} // namespace ondessa::platform::x11
