#include "platform/backends/wayland/WaylandSeat.h"

#include "platform/backends/wayland/WaylandKeyMap.h"

#include <wayland-client.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace ondessa::platform::wayland {

namespace {

// Other buttons give 0, which makes pointerButton ignore them.
int buttonBit(std::uint32_t button)
{
    switch (button) {
    case BTN_LEFT: return kLeftButton;
    case BTN_RIGHT: return kRightButton;
    case BTN_MIDDLE: return kMiddleButton;
    default: return 0;
    }
}

} // namespace

// The devices were obtained from the seat and go before it.
WaylandSeat::~WaylandSeat()
{
    releaseDevices();
    if (m_seat)
        wl_seat_destroy(m_seat);
}

void WaylandSeat::bind(wl_registry* registry, std::uint32_t name, std::uint32_t version)
{
    // The first seat announced is the one used; others are ignored while it exists.
    if (m_seat)
        return;
    static const wl_seat_listener listener = { .capabilities = &WaylandSeat::capabilities, .name = &WaylandSeat::seatName };
    m_name = name;
    // Held at 4 because version 5 adds pointer events, such as "frame", that the listener in
    // capabilities has no handlers for.
    m_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 4u)));
    wl_seat_add_listener(m_seat, &listener, this);
}

void WaylandSeat::remove(std::uint32_t name)
{
    // The registry reports the removal of any global, so the name has to be compared.
    if (!m_seat || name != m_name)
        return;
    releaseDevices();
    wl_seat_destroy(m_seat);
    // Leaves room for bind to accept another seat.
    m_seat = nullptr;
}

// Also forgets both windows, since no leave event will come from a destroyed device.
void WaylandSeat::releaseDevices()
{
    if (m_pointer)
        wl_pointer_destroy(m_pointer);
    if (m_keyboard)
        wl_keyboard_destroy(m_keyboard);
    m_pointer = nullptr;
    m_keyboard = nullptr;
    m_pointerWindow = kNoWindow;
    m_keyboardWindow = kNoWindow;
}

// Sent at the start and again whenever devices are plugged in or removed. Comparing with what is
// already held keeps a repeated event from creating a second pointer or keyboard.
void WaylandSeat::capabilities(void* data, wl_seat* seat, std::uint32_t capabilities)
{
    auto& self = *static_cast<WaylandSeat*>(data);
    static const wl_pointer_listener pointerListener = { .enter = &WaylandSeat::pointerEnter,
        .leave = &WaylandSeat::pointerLeave,
        .motion = &WaylandSeat::pointerMotion,
        .button = &WaylandSeat::pointerButton,
        .axis = &WaylandSeat::pointerAxis };
    static const wl_keyboard_listener keyboardListener = { .keymap = &WaylandSeat::keymap,
        .enter = &WaylandSeat::keyboardEnter,
        .leave = &WaylandSeat::keyboardLeave,
        .key = &WaylandSeat::key,
        .modifiers = &WaylandSeat::modifiers,
        .repeat_info = &WaylandSeat::repeatInfo };
    const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    const bool hasKeyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (hasPointer && !self.m_pointer) {
        self.m_pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(self.m_pointer, &pointerListener, &self);
    } else if (!hasPointer && self.m_pointer) {
        wl_pointer_destroy(self.m_pointer);
        self.m_pointer = nullptr;
        self.m_pointerWindow = kNoWindow;
    }
    if (hasKeyboard && !self.m_keyboard) {
        self.m_keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self.m_keyboard, &keyboardListener, &self);
    } else if (!hasKeyboard && self.m_keyboard) {
        wl_keyboard_destroy(self.m_keyboard);
        self.m_keyboard = nullptr;
        self.m_keyboardWindow = kNoWindow;
    }
}

graphics::Point WaylandSeat::pointerPosition(std::int32_t x, std::int32_t y) const
{
    if (m_pointerWindow == kNoWindow)
        return { int(std::floor(wl_fixed_to_double(x))), int(std::floor(wl_fixed_to_double(y))) };
    return m_sink.windowPoint(m_pointerWindow, wl_fixed_to_double(x), wl_fixed_to_double(y));
}

void WaylandSeat::applyCursor()
{
    // A null surface means no cursor. The request must carry the serial of the latest enter, or
    // the compositor ignores it.
    if (m_pointer && m_pointerWindow != kNoWindow && m_sink.hidesCursor(m_pointerWindow))
        wl_pointer_set_cursor(m_pointer, m_enterSerial, nullptr, 0, 0);
}

// Entering tells where the pointer is, never that it moved. A pointer already over an output
// when the saver's surfaces map gives only this, and as on X11 the first motion is what tells
// the saver where it is. Coming from another of our surfaces (across the edge between two
// outputs) it is the pointer's next position in the same space as the last, so the saver
// measures the step across the edge as any other.
void WaylandSeat::pointerEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, std::int32_t x, std::int32_t y)
{
    auto& self = *static_cast<WaylandSeat*>(data);
    const bool crossing = self.m_leftOneOfOurs;
    self.m_leftOneOfOurs = false;
    self.m_pointerWindow = self.m_sink.windowOf(surface);
    self.m_enterSerial = serial;
    if (self.m_pointerWindow == kNoWindow)
        return;
    self.applyCursor();
    self.m_position = self.pointerPosition(x, y); // where a click without a motion lands
    if (self.m_positionReported && crossing)
        self.m_sink.post(MouseMoveEvent { self.m_pointerWindow, self.m_position, self.m_buttons, self.shiftBits() });
}

void WaylandSeat::pointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface* surface)
{
    auto& self = *static_cast<WaylandSeat*>(data);
    // A surface we destroyed under the pointer arrives as null (sway leaves a cover we dropped
    // after we dropped it).
    self.m_leftOneOfOurs = self.m_pointerWindow != kNoWindow && surface && self.m_sink.windowOf(surface) != kNoWindow;
    self.m_pointerWindow = kNoWindow;
    self.m_buttons = 0; // a button released elsewhere is never reported to us
}

void WaylandSeat::pointerMotion(void* data, wl_pointer*, std::uint32_t, std::int32_t x, std::int32_t y)
{
    auto& self = *static_cast<WaylandSeat*>(data);
    if (self.m_pointerWindow == kNoWindow)
        return;
    self.m_position = self.pointerPosition(x, y);
    self.m_positionReported = true;
    self.m_sink.post(MouseMoveEvent { self.m_pointerWindow, self.m_position, self.m_buttons, self.shiftBits() });
}

// Button events carry no coordinates, so the position is the one the last enter or motion left.
void WaylandSeat::pointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state)
{
    auto& self = *static_cast<WaylandSeat*>(data);
    const int bit = buttonBit(button);
    if (self.m_pointerWindow == kNoWindow || bit == 0)
        return;
    const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
    self.m_buttons = pressed ? (self.m_buttons | bit) : (self.m_buttons & ~bit);
    self.m_sink.post(MouseButtonEvent { self.m_pointerWindow, self.m_position, bit, pressed, self.shiftBits() });
}

void WaylandSeat::keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t descriptor, std::uint32_t size)
{
    auto& self = *static_cast<WaylandSeat*>(data);
    // mmap fails on a length of 0, hence the size check. For another format, or when mapping
    // fails, the key map stays as it was.
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (text != MAP_FAILED) {
            const auto* characters = static_cast<const char*>(text);
            // strnlen stops at the terminating null but never reads past the mapping. Unmapping
            // right after is fine, as load keeps numbers and no views.
            self.m_keyMap.load(std::string_view(characters, strnlen(characters, size)));
            munmap(text, size);
        }
    }
    // The descriptor is ours once received, so it is closed on every path; otherwise each new
    // keymap would leak one.
    close(descriptor);
}

// Keys already down are taken over without posting them as presses, so a Shift held since before
// the window got the keyboard still counts.
void WaylandSeat::keyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array* keys)
{
    auto& self = *static_cast<WaylandSeat*>(data);
    self.m_keyboardWindow = self.m_sink.windowOf(surface);
    self.m_keysDown.clear();
    const auto* codes = static_cast<const std::uint32_t*>(keys->data);
    // The array's size is in bytes: 8 bytes hold two codes.
    for (std::size_t i = 0; i < keys->size / sizeof(std::uint32_t); ++i)
        self.m_keysDown.insert(codes[i]);
}

// A surface we destroyed comes as null here; the backend judges whether one of ours that it names
// lost the keyboard to another program.
void WaylandSeat::keyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface)
{
    auto& self = *static_cast<WaylandSeat*>(data);
    self.m_keyboardWindow = kNoWindow;
    self.m_keysDown.clear();
    if (const WindowHandle window = self.m_sink.windowOf(surface); window != kNoWindow)
        self.m_sink.keyboardTaken(window);
}

void WaylandSeat::key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t code, std::uint32_t state)
{
    auto& self = *static_cast<WaylandSeat*>(data);
    if (self.m_keyboardWindow == kNoWindow)
        return;
    const bool pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    // The set is updated before the event is posted, so pressing Shift already carries the Shift
    // bit and releasing the last Shift no longer does.
    if (pressed)
        self.m_keysDown.insert(code);
    else
        self.m_keysDown.erase(code);
    // Keys without a code are still reported (as 0): any key must be able to end the saver.
    self.m_sink.post(KeyEvent { self.m_keyboardWindow, self.m_keyMap.keyCode(code), pressed, self.shiftBits() });
}

// Worked out afresh from the held keys rather than toggled: with both Shift keys down, releasing
// one leaves the bit set by the other.
int WaylandSeat::shiftBits() const
{
    int bits = 0;
    for (const std::uint32_t code : m_keysDown)
        bits |= m_keyMap.shiftBit(code);
    return bits;
}

} // namespace ondessa::platform::wayland
