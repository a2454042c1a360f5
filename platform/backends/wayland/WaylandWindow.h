#pragma once
// One window of ours: a wl_surface given a role by a subclass (a layer surface, an xdg
// toplevel) while shown, and the shm buffers its pixels are presented through. A surface is
// created with its role each time the window is shown and destroyed when it is hidden, since a
// role once unmapped must start its configure sequence again anyway.
//
// Presenting copies the changed rectangles into a buffer the compositor is not reading (at most
// two, each remembering what changed since it was last attached), attaches it, asks for a frame
// callback and commits. Where the compositor holds both (a stall), the change is kept and goes
// out with the next present.
//
// A window whose buffers have pixels of their own (a layer surface on a scaled output) samples
// its store into buffers of those pixels and shows them at its surface's size through a
// viewport; others show their store as it is, at the window's buffer scale.

#include "platform/backend/WindowSystem.h"

#include <functional>
#include <memory>
#include <span>
#include <vector>

struct wl_callback;
struct wl_surface;
struct wp_viewport;

namespace ondessa::platform::wayland {

class WaylandConnection;
class WaylandShmBuffer;

class WaylandWindow {
public:
    using EventPoster = std::function<void(Event)>;

    WaylandWindow(WaylandConnection& connection, WindowHandle handle, WindowKind kind, graphics::Rect bounds, EventPoster post);
    virtual ~WaylandWindow();
    WaylandWindow(const WaylandWindow&) = delete;
    WaylandWindow& operator=(const WaylandWindow&) = delete;

    WindowHandle handle() const { return m_handle; }
    WindowKind kind() const { return m_kind; }
    graphics::Rect bounds() const { return m_bounds; }
    void setBounds(graphics::Rect bounds) { m_bounds = bounds; }
    wl_surface* surface() const { return m_surface; }
    int scale() const { return m_scale; }
    // A pointer position on the surface (the compositor's units) in the window's pixels.
    virtual graphics::Point windowPoint(double x, double y) const;
    bool shown() const { return m_surface != nullptr; }
    // A frame callback asked for with the last commit has not come yet.
    bool framePending() const { return m_frameCallback != nullptr; }

    // Creates the surface and its role and waits for the compositor's first configure; the
    // window appears with the first present. Throws DisplayFailure where the compositor lacks
    // the role's protocol.
    void show();
    void hide();
    // Hidden at the compositor's word, from within its event: the wl_surface itself is destroyed
    // only when the window is next shown or hidden, as an event sent after that one may still
    // name it (the pointer's leave), and libwayland 1.21 was seen never to free a proxy destroyed
    // while a queued event named it.
    void retire();
    // Puts `dirty` of `pixels` on the surface; nothing while hidden.
    void present(const graphics::Surface& pixels, std::span<const graphics::Rect> dirty);
    // Shown, with nothing in it yet: a fully transparent buffer of the window's size, so the
    // pointer enters it and its image can be taken away before the desktop is read.
    void veil();
    // Asks for a frame callback with an otherwise empty commit.
    void requestFrame();

protected:
    // The subclass gives `surface` its role and commits it once; `configured()` is called when the
    // compositor's first configure has been acknowledged.
    virtual void createRole(wl_surface* surface) = 0;
    virtual void destroyRole() = 0;
    void configured() { m_configured = true; }
    void setScale(int scale) { m_scale = scale; }
    // Buffers of `pixels` shown at `size` (the compositor's units); the store's own size and the
    // buffer scale where either is empty or the compositor has no viewporter.
    void setBufferPixels(graphics::Size pixels, graphics::Size size);
    void post(Event event) { m_post(std::move(event)); }

    WaylandConnection& m_connection;

private:
    static void frameDone(void* data, wl_callback* callback, std::uint32_t time);
    void releaseBuffers();
    void destroyRetired();
    void askForFrame();
    bool hasOwnPixels() const;
    // The buffers' size for a store of `store` pixels.
    graphics::Size bufferSize(graphics::Size store) const;
    // Sets the viewport or the buffer scale before an attach.
    void describeBuffer();
    // Copies `rect` of `pixels` into `buffer`, sampled where their sizes differ; the buffer's
    // pixels it changed.
    graphics::Rect copyInto(WaylandShmBuffer& buffer, const graphics::Surface& pixels, graphics::Rect rect) const;

    struct Buffer {
        std::unique_ptr<WaylandShmBuffer> shm;
        graphics::Rect stale; // changed since this buffer was last attached
    };

    WindowHandle m_handle;
    WindowKind m_kind;
    graphics::Rect m_bounds;
    EventPoster m_post;
    wl_surface* m_surface = nullptr;
    wp_viewport* m_viewport = nullptr; // where the compositor has a viewporter
    graphics::Size m_bufferPixels; // empty: the store's
    graphics::Size m_surfaceSize; // where the viewport puts them
    int m_describedScale = 0; // as last sent for this surface; 0: nothing sent yet
    graphics::Size m_describedDestination;
    wl_surface* m_retired = nullptr;
    wl_callback* m_frameCallback = nullptr;
    bool m_configured = false;
    int m_scale = 1;
    std::vector<Buffer> m_buffers;
    graphics::Rect m_skipped; // changed by presents that found both buffers busy
    std::unique_ptr<WaylandShmBuffer> m_veil;
};

} // namespace ondessa::platform::wayland
