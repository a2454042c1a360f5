/*
 * Sends pointer events to a compositor over a Wayland connection of its own. Connecting opens the
 * display, collects the announced globals in a registry callback and creates the pointer from the
 * manager bound there. Each move or button change is then one request followed by a frame and a
 * round trip, so a lost connection comes back as an error from the call that met it.
 */
#include "tests/e2e/wayland/VirtualPointer.h"

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <chrono>
#include <cstring>

namespace ondessa::e2e {

Result<std::unique_ptr<VirtualPointer>> VirtualPointer::connect(const std::string& socket)
{
    // Owned from the start, so an early return below runs the destructor on whatever has been set
    // up by then.
    std::unique_ptr<VirtualPointer> pointer(new VirtualPointer());
    pointer->m_display = wl_display_connect(socket.c_str());
    if (!pointer->m_display)
        return Error { "cannot connect to the Wayland display '" + socket + "'" };
    // Static because libwayland keeps the address of the listener, not a copy, and uses it after
    // this function returns.
    static const wl_registry_listener listener { &VirtualPointer::global, &VirtualPointer::globalRemoved };
    pointer->m_registry = wl_display_get_registry(pointer->m_display);
    wl_registry_add_listener(pointer->m_registry, &listener, pointer.get());
    // The globals arrive as events, so global() runs inside this round trip; before it, m_manager
    // is still null.
    if (wl_display_roundtrip(pointer->m_display) < 0)
        return Error { "the Wayland display '" + socket + "' closed the connection" };
    if (!pointer->m_manager)
        return Error { "the compositor offers no virtual pointers (zwlr_virtual_pointer_manager_v1)" };
    // The seat may be left out: the compositor then takes its default seat.
    pointer->m_pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointer->m_manager, nullptr);
    const auto created = pointer->finishFrame();
    if (!created)
        return created.error();
    return pointer;
}

void VirtualPointer::global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
{
    auto* self = static_cast<VirtualPointer*>(data);
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        self->m_manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void VirtualPointer::globalRemoved(void*, wl_registry*, std::uint32_t) { }

VirtualPointer::~VirtualPointer()
{
    // Null checks cover a connection that failed halfway. The proxies go before the display, since
    // destroying them still uses the connection.
    if (m_pointer)
        zwlr_virtual_pointer_v1_destroy(m_pointer);
    if (m_manager)
        zwlr_virtual_pointer_manager_v1_destroy(m_manager);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display)
        wl_display_disconnect(m_display);
}

std::uint32_t VirtualPointer::now() const
{
    using namespace std::chrono;
    // Protocol timestamps are 32-bit milliseconds with no fixed starting point, so the cut to 32
    // bits is harmless; the value wraps after about 49.7 days.
    return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

Result<bool> VirtualPointer::finishFrame()
{
    if (m_pointer)
        zwlr_virtual_pointer_v1_frame(m_pointer);
    // The round trip flushes the queued requests and blocks until the compositor has answered a
    // sync sent after them, which means it has processed them.
    if (wl_display_roundtrip(m_display) < 0)
        return Error { "the compositor closed the virtual pointer's connection (error " + std::to_string(wl_display_get_error(m_display)) + ")" };
    return true;
}

Result<bool> VirtualPointer::moveTo(int x, int y, int layoutWidth, int layoutHeight)
{
    // The far edges are exclusive: in a layout 1664 wide, x = 1663 passes and x = 1664 is refused.
    if (x < 0 || y < 0 || x >= layoutWidth || y >= layoutHeight)
        return Error { "(" + std::to_string(x) + "," + std::to_string(y) + ") lies outside the layout" };
    // The compositor takes the position as a fraction of the extents, so they must be those of the
    // whole layout and not of one output.
    zwlr_virtual_pointer_v1_motion_absolute(m_pointer, now(), std::uint32_t(x), std::uint32_t(y),
        std::uint32_t(layoutWidth), std::uint32_t(layoutHeight));
    return finishFrame();
}

Result<bool> VirtualPointer::moveBy(double dx, double dy)
{
    // wl_fixed counts in 1/256ths: a move by 3 travels as 768, and finer fractions are rounded.
    zwlr_virtual_pointer_v1_motion(m_pointer, now(), wl_fixed_from_double(dx), wl_fixed_from_double(dy));
    return finishFrame();
}

Result<bool> VirtualPointer::button(std::uint32_t button, bool pressed)
{
    zwlr_virtual_pointer_v1_button(m_pointer, now(), button,
        pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    return finishFrame();
}

Result<bool> VirtualPointer::click(std::uint32_t number)
{
    // Press and release each get their own frame; if the press fails, the release is not sent.
    const auto pressed = button(number, true);
    if (!pressed)
        return pressed;
    return button(number, false);
}

} // namespace ondessa::e2e
