#pragma once
// XScreenSaver starts a hack as `<command> --root` with its own full-screen window named in
// XSCREENSAVER_WINDOW, and its settings' preview as `<command> --window-id ID` on a small child
// window. Such a command line runs the saver ("/s") drawn into that window, as the Windows build
// maps "/c:HWND"; every other command line reaches the program as typed.

#include <span>
#include <string>

namespace ondessa::platform::x11 {

class X11HackCommandLine {
public:
    // `arguments` without the program's name; `environmentWindow` is XSCREENSAVER_WINDOW (null
    // when unset).
    static X11HackCommandLine read(std::span<const char* const> arguments, const char* environmentWindow);

    // The argument text the program sees: "/s" for a hack's command line.
    const std::string& arguments() const { return m_arguments; }
    // The window to draw into; 0 when none was given (`--root` alone: the saver covers the
    // screen itself, as "/s" does).
    unsigned long window() const { return m_window; }
    // Why a hack's command line cannot run (without the program's name); empty when it can.
    const std::string& error() const { return m_error; }

private:
    std::string m_arguments;
    unsigned long m_window = 0;
    std::string m_error;
};

} // namespace ondessa::platform::x11
