#pragma once
// The seat: wl_pointer and wl_keyboard turned into the runtime's events, positions in the
// window's pixels (desktop pixels from the window's top-left, whatever the output's scale) and
// keys in the runtime's codes. The listener is attached as the seat is bound, or its first
// capabilities (which say there is a pointer and a keyboard) would be lost. Keys are read as
// WaylandKeyMap says. Over windows that hide the pointer its image is taken away (a null cursor
// surface) each time the pointer enters them. Entering a window is a move only once a motion
// has been reported, and only from another of our windows that is still there: crossing from one
// output's window to the next tells where the pointer now is, while a window made anew under it
// (the saver moved to another output as its own went) only tells where it rests.

#include "platform/backend/Events.h"
#include "platform/backends/wayland/WaylandKeyMap.h"

#include <cstdint>
#include <set>

struct wl_keyboard;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_surface;
struct wl_array;

namespace ondessa::platform::wayland {

class WaylandSeat {
public:
    // What the seat needs of the backend.
    class Sink {
    public:
        virtual ~Sink() = default;
        // The window a surface belongs to; kNoWindow when it is none of ours.
        virtual WindowHandle windowOf(wl_surface* surface) const = 0;
        // A position on the window's surface (the compositor's units) in the window's pixels.
        virtual graphics::Point windowPoint(WindowHandle window, double x, double y) const = 0;
        virtual bool hidesCursor(WindowHandle window) const = 0;
        // The compositor gave the keyboard to another program while `window` showed.
        virtual void keyboardTaken(WindowHandle window) = 0;
        virtual void post(Event event) = 0;
    };

    explicit WaylandSeat(Sink& sink) : m_sink(sink) { }
    ~WaylandSeat();
    WaylandSeat(const WaylandSeat&) = delete;
    WaylandSeat& operator=(const WaylandSeat&) = delete;

    // The first seat announced is ours; others are ignored.
    void bind(wl_registry* registry, std::uint32_t name, std::uint32_t version);
    void remove(std::uint32_t name);
    // Shows or hides the pointer over the window it is over now, as that window wants.
    void applyCursor();

private:
    static void capabilities(void*, wl_seat*, std::uint32_t);
    static void seatName(void*, wl_seat*, const char*) { }

    static void pointerEnter(void*, wl_pointer*, std::uint32_t, wl_surface*, std::int32_t, std::int32_t);
    static void pointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*);
    static void pointerMotion(void*, wl_pointer*, std::uint32_t, std::int32_t, std::int32_t);
    static void pointerButton(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t);
    static void pointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::int32_t) { }

    static void keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t, std::uint32_t);
    static void keyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*);
    static void keyboardLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*);
    static void key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t);
    static void modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { }
    static void repeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) { }

    graphics::Point pointerPosition(std::int32_t x, std::int32_t y) const;
    int shiftBits() const;
    void releaseDevices();

    Sink& m_sink;
    wl_seat* m_seat = nullptr;
    std::uint32_t m_name = 0;
    wl_pointer* m_pointer = nullptr;
    wl_keyboard* m_keyboard = nullptr;

    WindowHandle m_pointerWindow = kNoWindow;
    std::uint32_t m_enterSerial = 0;
    graphics::Point m_position;
    bool m_positionReported = false; // a motion over one of our windows was posted
    bool m_leftOneOfOurs = false; // the last leave was from a window of ours still there
    int m_buttons = 0;
    WindowHandle m_keyboardWindow = kNoWindow;
    std::set<std::uint32_t> m_keysDown; // evdev codes, for the modifiers held
    WaylandKeyMap m_keyMap;
};

} // namespace ondessa::platform::wayland
