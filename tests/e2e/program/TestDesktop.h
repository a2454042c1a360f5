#pragma once
// The desktop the saver runs over, kept by the test as its own X client: it paints the root
// window (a solid colour or a test pattern, which stays after we disconnect, as xsetroot's does),
// can show a small window that holds the keyboard focus and counts the key presses reaching it,
// notices windows other clients show, reads the screen back, and does the little a window
// manager would (give a window the focus, cover one with a window of its own).

#include "platform/core/Result.h"
#include "tests/e2e/program/ScreenImage.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

namespace ondessa::e2e {

class TestDesktop {
public:
    static Result<TestDesktop> open(const std::string& displayName);
    TestDesktop(TestDesktop&& other) noexcept;
    TestDesktop& operator=(TestDesktop&&) = delete;
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;
    ~TestDesktop();

    void paintSolid(std::uint32_t rgb);
    // Colour bars over a grey ramp and a checkerboard: every channel combination, easy to
    // recognise through a tint.
    void paintTestPattern();

    // A plain window at x, y of the given size (painted `rgb`) that takes the keyboard focus.
    void showKeyWitness(int x, int y, int width, int height, std::uint32_t rgb);
    // Key presses the witness window has received so far.
    int keyPressesSeen();
    // Times other clients have mapped a top-level window since open().
    int windowsShownByOthers();

    // Gives another client's window the keyboard focus, as a window manager does when it maps one.
    void focus(unsigned long window);
    // The window that has the keyboard focus (0 for none, 1 for "follows the pointer").
    unsigned long focusedWindow();
    // Maps a small window of ours and waits until a window manager has framed it: proof that the
    // manager handles new windows, which it does not yet when it has only announced itself.
    bool windowManagerFramesNewWindows(int timeoutMilliseconds);
    // A plain window of ours at x, y painted `rgb`, above everything, until removeCover().
    void showCover(int x, int y, int width, int height, std::uint32_t rgb);
    void removeCover();
    // Grabs the keyboard, the pointer or both as an open menu or a remote-desktop viewer does;
    // true when every grab asked for was taken.
    bool holdGrabs(bool keyboard, bool pointer);
    void releaseGrabs();
    // Makes the screen smaller through RandR, as a monitor reconfigured; true when done.
    bool shrinkScreen(int width, int height);
    // Gives the screen another of its RandR sizes, as `xrandr -s` does (a resizeable Xephyr
    // offers larger ones); true when done.
    bool resizeScreen(int width, int height);
    // Adds a RandR monitor, as `xrandr --setmonitor` does, or deletes one by name.
    void setMonitor(const std::string& name, int x, int y, int width, int height, bool primary);
    void deleteMonitor(const std::string& name);
    // Shows a mode of the screen's size refreshing `hertz` times a second on the first output, as
    // a monitor switched to another rate; true when done. The mode lasts while this connection
    // does (the server drops a client's modes with it, which is why xrandr cannot make one).
    bool showRefreshRate(double hertz);
    // A window's size as the server has it now.
    std::pair<int, int> windowSize(unsigned long window);
    // What a misbehaving client can do to another client's window.
    void unmap(unsigned long window);
    void destroy(unsigned long window);
    // Takes the selection `name` for a window of its own (that no other client knows), or
    // gives it up.
    void ownSelection(const std::string& name, bool own);

    // A window's format-32 property (empty when absent or of another format).
    std::vector<long> longProperty(unsigned long window, const std::string& name);
    // The names of the atoms in a window's atom-list property.
    std::vector<std::string> atomProperty(unsigned long window, const std::string& name);

    Result<ScreenImage> capture();
    // One pixel of the screen as 0xRRGGBB; 0xFFFFFFFF when it cannot be read.
    std::uint32_t pixel(int x, int y);
    // `rgb` as the screen shows it once it has gone through the screen's pixel format.
    std::uint32_t asShown(std::uint32_t rgb) const;
    _XDisplay* display() const { return m_display; }

private:
    explicit TestDesktop(_XDisplay* display);
    void readEvents();

    _XDisplay* m_display = nullptr;
    unsigned long m_witness = 0;
    unsigned long m_cover = 0;
    int m_keyPresses = 0;
    int m_windowsShown = 0;
};

} // namespace ondessa::e2e
