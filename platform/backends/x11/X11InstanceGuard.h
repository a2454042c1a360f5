#pragma once
// One instance per X display. Every running instance owns one selection of a small family on
// the display itself: the display is the same however its name was written (":71", ":71.0",
// "unix:71") and whatever the environment, only clients the display admits can see or take a
// selection, and the server lets go of an owner's selection the moment its connection closes,
// however the process ended. The owners are counted and a free slot taken under a server grab,
// so two instances starting at once cannot both find none. The owner window carries our
// process number under a property of the family's own, so a selection some other client took
// (by mistake or on purpose) is told from a running saver and named in one line on stderr.
//
// Drawn into a window a screen-saver daemon gives us, one instance per given window instead,
// marked with one property whatever the window: atoms are never freed by the server, so a name
// per window would leave atoms behind for every window ever given. The given window carries
// the property naming our owner window, and the owner window carries it naming the given
// window back. Found under a server grab and set before the grab ends, so of two instances
// starting at once in one window only one runs; an owner that went with its connection, or a
// window of that number that does not name the given window back, marks nothing.

#include "platform/backend/InstanceGuard.h"

#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace ondessa::platform::x11 {

class X11InstanceGuard final : public InstanceGuard {
public:
    static constexpr int kSlots = 16;

    // The selections are named after `instanceName`: "_NAME_0" to "_NAME_15", upper case, with
    // every character but letters and digits made '_'; messages start with `programName`. With
    // a `givenWindow` the guard is that window's, marked by "_NAME_WINDOW" alone. The guard
    // holds nothing the server does not free as the connection closes, so it may outlive
    // `display`'s use but not be claimed after it closed.
    X11InstanceGuard(Display* display, ::Window root, const std::string& instanceName, std::string programName,
        ::Window givenWindow = 0);

    // True when another saver runs, and also (saying so on stderr) when only clients that are
    // not savers hold the selections: the display is then not ours to judge.
    bool claim() override;
    // The process of another saver running on the display now, with or without its selection
    // (another client may have taken that from it and let it go, and this one then started).
    std::optional<long> otherSaverProcess() const;
    // The window that owns our selection; 0 until claimed.
    ::Window owner() const { return m_owner; }
    // The selection of `slot` as an atom name.
    std::string selectionName(int slot) const;

private:
    // The process number a selection's owner window carries; nothing for a client that is not a saver.
    std::optional<long> saverProcessOf(::Window owner) const;
    // The one window property's value on `window`; None where there is none (or no window).
    ::Window windowNamedOn(::Window window) const;
    // claim() for the given window.
    bool claimGivenWindow();

    Display* m_display;
    ::Window m_root;
    std::string m_prefix;
    std::string m_programName;
    ::Window m_givenWindow;
    Atom m_processProperty = None;
    Atom m_windowProperty = None; // with a given window
    ::Window m_owner = 0;
    bool m_claimed = false;
    bool m_anotherInstanceRunning = false;
};

} // namespace ondessa::platform::x11
