#pragma once
// A pointer of the tests' own on a wlroots compositor (zwlr_virtual_pointer_v1): moves to a
// point of the output layout, moves by a distance, presses and releases buttons. The compositor
// treats it as any other pointer of the seat, so the program under test sees ordinary wl_pointer
// events. Every call waits until the compositor has handled it.

#include "platform/core/Result.h"

#include <cstdint>
#include <memory>
#include <string>

struct wl_display;
struct wl_registry;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace ondessa::e2e {

class VirtualPointer {
public:
    // Linux's button codes, which Wayland uses.
    static constexpr std::uint32_t kLeftButton = 0x110;
    static constexpr std::uint32_t kRightButton = 0x111;
    static constexpr std::uint32_t kMiddleButton = 0x112;

    // `socket` is a Wayland display's name or its socket's full path.
    static Result<std::unique_ptr<VirtualPointer>> connect(const std::string& socket);
    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;
    ~VirtualPointer();

    // To x, y of a layout `layoutWidth` x `layoutHeight` pixels whose top-left is the origin
    // (every output's rectangle lies inside it).
    Result<bool> moveTo(int x, int y, int layoutWidth, int layoutHeight);
    Result<bool> moveBy(double dx, double dy);
    Result<bool> button(std::uint32_t button, bool pressed);
    Result<bool> click(std::uint32_t button = kLeftButton);

private:
    VirtualPointer() = default;
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
    static void globalRemoved(void* data, wl_registry* registry, std::uint32_t name);
    // Ends a group of events and waits for the compositor to have read it.
    Result<bool> finishFrame();
    std::uint32_t now() const;

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    zwlr_virtual_pointer_manager_v1* m_manager = nullptr;
    zwlr_virtual_pointer_v1* m_pointer = nullptr;
};

} // namespace ondessa::e2e
