#pragma once
// Memory the X server reads from and writes into directly (MIT-SHM): whether the server shares
// memory with us, the images made in it (the windows' bands and the capture band), and which
// of them the server has not finished reading. The program must not write into an image while
// a put from it is pending; the server's "put done" notes say when it is free again.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <memory>
#include <unordered_set>

namespace ondessa::platform::x11 {

class X11SharedMemory {
public:
    // A block of shared memory, described as an image of the whole block.
    struct Image {
        XShmSegmentInfo segment {};
        XImage* image = nullptr;
        bool putPending = false;
    };

    explicit X11SharedMemory(Display* display);
    // The server lets go of every segment as we disconnect: images freed later only let go of
    // their memory.
    ~X11SharedMemory();
    X11SharedMemory(const X11SharedMemory&) = delete;
    X11SharedMemory& operator=(const X11SharedMemory&) = delete;

    // Asks the server; only a server on this machine, reached through its local socket and of
    // our byte order, can share memory with us.
    void initialize(int clientByteOrder);

    bool available() const { return m_available; }
    // Pixels go through plain requests from now on, as for a remote display.
    void disable() { m_available = false; }
    int completionType() const { return m_completionType; }

    // An image of `width` x `height` pixels in `visual`'s layout; null where the server cannot
    // share memory with us (which then stops being tried).
    std::shared_ptr<Image> create(Visual* visual, int depth, int width, int height);

    void noteCompletion(const XShmCompletionEvent& completion);
    bool anyPutPending() const;
    // After the server carried out everything sent (XSync): no put is pending any more.
    void forgetPendingPuts();

private:
    // Shared with every image, so one freed after the connection closed still lets go of its
    // memory safely.
    struct Registry {
        Display* display = nullptr; // null once the connection is closed
        std::unordered_set<Image*> live;
    };

    Display* m_display;
    std::shared_ptr<Registry> m_registry = std::make_shared<Registry>();
    bool m_available = false;
    int m_completionType = -1;
};

} // namespace ondessa::platform::x11
