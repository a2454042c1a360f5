/*
 * Plays the user and the onlooker on an X display through a connection of its own: it sends fake
 * input and reads back windows, pixels, grabs and the cursor. connect() opens the display and
 * hands it to the object, which closes it; a moved-from object holds null and closes nothing.
 * Input methods end with sync(), so the server has processed the request on return, but another
 * client may not have reacted yet. The waiting methods therefore poll windows() until a deadline.
 * Most failures come back as a Result carrying a message.
 */
#include "tests/e2e/XTestDriver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <png.h>

#include <bit>
#include <thread>
#include <utility>

namespace ondessa::e2e {

namespace {

// Brings one colour channel of a raw pixel to 8 bits, whatever its width in the visual. A 5-bit
// channel with mask 0xF800 and value 0x8000 gives bits = 16 and 16 * 255 / 31 = 131, so a full
// channel becomes exactly 255.
std::uint8_t channelOf(unsigned long value, unsigned long mask)
{
    // Besides having no channel to read, an empty mask would make the shift below as wide as the
    // type, which is undefined.
    if (mask == 0)
        return 0;
    const int width = std::popcount(mask);
    const unsigned long bits = (value & mask) >> std::countr_zero(mask);
    return width >= 8 ? std::uint8_t(bits >> (width - 8)) : std::uint8_t(bits * 255 / ((1ul << width) - 1));
}

std::uint32_t rgbOf(unsigned long value, const Visual* visual)
{
    return (std::uint32_t(channelOf(value, visual->red_mask)) << 16)
        | (std::uint32_t(channelOf(value, visual->green_mask)) << 8) | channelOf(value, visual->blue_mask);
}

int ignoreErrors(Display*, XErrorEvent*)
{
    return 0; // windows vanish while we walk the tree; that is not a failure
}

std::string windowName(Display* display, Window window)
{
    XTextProperty property {};
    if (!XGetWMName(display, window, &property) || !property.value)
        return {};
    // The bytes are taken as they are, without regard to the property's encoding, so callers
    // compare against the bytes that the window's owner stored.
    std::string name(reinterpret_cast<const char*>(property.value), property.nitems);
    XFree(property.value);
    return name;
}

// Adds each window before its children, so a search from the front meets outer windows first.
// `root` stays the same through the recursion because positions are translated to it.
void collectWindows(Display* display, Window root, Window parent, std::vector<WindowInfo>& into)
{
    Window rootReturn = 0, parentReturn = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &rootReturn, &parentReturn, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes {};
        // A window that vanished or is not viewable is left out with everything below it, since no
        // descendant of an unmapped window can be viewable.
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        WindowInfo info;
        info.id = children[i];
        info.name = windowName(display, children[i]);
        Window child = 0;
        // The position in the attributes is relative to the parent; translating the window's own
        // (0,0) gives its place on the screen.
        XTranslateCoordinates(display, children[i], root, 0, 0, &info.x, &info.y, &child);
        info.width = attributes.width;
        info.height = attributes.height;
        info.overrideRedirect = attributes.override_redirect;
        into.push_back(info);
        collectWindows(display, root, children[i], into);
    }
    // The list is null for a window without children.
    if (children)
        XFree(children);
}

} // namespace

Result<XTestDriver> XTestDriver::connect(const std::string& displayName)
{
    // A null name makes Xlib take the display from the DISPLAY environment variable.
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display)
        return Error { "cannot open display '" + displayName + "'" };
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        return Error { "the display has no XTEST extension" };
    }
    return XTestDriver(display);
}

XTestDriver::XTestDriver(Display* display)
    : m_display(display)
{
}

XTestDriver::XTestDriver(XTestDriver&& other) noexcept
    : m_display(std::exchange(other.m_display, nullptr))
{
}

XTestDriver::~XTestDriver()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void XTestDriver::sync()
{
    XSync(m_display, False);
}

void XTestDriver::moveTo(int x, int y)
{
    // Screen -1 stands for the one the pointer is on.
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    sync();
}

void XTestDriver::warpTo(int x, int y, int screen)
{
    // Unlike moveTo, this can choose the screen and does not go through XTEST. Without a source
    // window the move is unconditional, and with a root window as destination the coordinates are
    // absolute.
    XWarpPointer(m_display, 0, RootWindow(m_display, screen), 0, 0, 0, 0, x, y);
    sync();
}

void XTestDriver::moveBy(int dx, int dy)
{
    XTestFakeRelativeMotionEvent(m_display, dx, dy, CurrentTime);
    sync();
}

void XTestDriver::button(int number, bool pressed)
{
    XTestFakeButtonEvent(m_display, unsigned(number), pressed ? True : False, CurrentTime);
    sync();
}

void XTestDriver::click(int number)
{
    button(number, true);
    button(number, false);
}

namespace {

// Xlib's key names are case-sensitive and know no plain \"shift\" or \"ctrl\", so the short forms
// are mapped to the left-hand keys. Other names, such as \"a\" or \"F4\", pass unchanged.
std::string canonicalKeyName(std::string_view name)
{
    if (name == "shift")
        return "Shift_L";
    if (name == "ctrl" || name == "control")
        return "Control_L";
    if (name == "alt")
        return "Alt_L";
    if (name == "enter")
        return "Return";
    if (name == "esc")
        return "Escape";
    return std::string(name);
}

} // namespace

Result<bool> XTestDriver::keyDown(std::string_view name)
{
    const std::string keyName = canonicalKeyName(name);
    const KeySym keySym = XStringToKeysym(keyName.c_str());
    if (keySym == NoSymbol)
        return Error { "unknown key name '" + keyName + "'" };
    // This finds the physical key only. \"A\" and \"a\" usually share one, and shift is not
    // pressed on the caller's behalf, so a capital takes \"shift+a\".
    const KeyCode code = XKeysymToKeycode(m_display, keySym);
    if (code == 0)
        return Error { "no key on this keyboard types '" + keyName + "'" };
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    sync();
    return true;
}

Result<bool> XTestDriver::keyUp(std::string_view name)
{
    const std::string keyName = canonicalKeyName(name);
    const KeySym keySym = XStringToKeysym(keyName.c_str());
    const KeyCode code = keySym == NoSymbol ? 0 : XKeysymToKeycode(m_display, keySym);
    if (code == 0)
        return Error { "unknown key name '" + keyName + "'" };
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    sync();
    return true;
}

Result<bool> XTestDriver::key(std::string_view combination)
{
    std::vector<std::string_view> names;
    std::size_t start = 0;
    // A lone "+" (or a trailing one, as in "shift++") names the plus key itself.
    while (start < combination.size()) {
        // Searching from start + 1 lets a name begin with '+': \"shift++\" splits into \"shift\"
        // and \"+\", because the second '+' is where the next name starts.
        std::size_t end = combination.find('+', start + 1);
        if (end == std::string_view::npos)
            end = combination.size();
        names.push_back(combination.substr(start, end - start));
        start = end + 1;
    }
    if (names.empty())
        return Error { "no key given" };
    // Holds views, so each entry must refer to `combination` or to a literal; keyName below dies
    // with each pass of the loop.
    std::vector<std::string_view> pressed;
    for (std::string_view name : names) {
        const std::string keyName = name == "+" ? "plus" : std::string(name);
        Result<bool> down = keyDown(keyName);
        if (!down) {
            // On failure the keys already down are released, or a held modifier would change the
            // input that follows.
            for (auto it = pressed.rbegin(); it != pressed.rend(); ++it)
                (void)keyUp(*it);
            return down.error();
        }
        pressed.push_back(name == "+" ? "plus" : name);
    }
    // Released in reverse, as a hand would do it: \"shift+a\" sends shift down, a down, a up,
    // shift up.
    for (auto it = pressed.rbegin(); it != pressed.rend(); ++it)
        (void)keyUp(*it);
    return true;
}

std::vector<WindowInfo> XTestDriver::windows()
{
    std::vector<WindowInfo> found;
    const Window root = DefaultRootWindow(m_display);
    // Only while walking: the handler is process-wide, and a backend in the same process has its own.
    const auto previous = XSetErrorHandler(ignoreErrors);
    XGrabServer(m_display); // a still picture of the tree
    collectWindows(m_display, root, root, found);
    XUngrabServer(m_display);
    // XSync also delivers the errors of earlier requests, so it has to run before the old handler
    // is back, which might treat a vanished window as fatal.
    sync();
    XSetErrorHandler(previous);
    return found;
}

namespace {

// Looks at the windows before the clock, so even a timeout of zero gets one full look. The first
// match in tree order is returned.
template<typename Predicate>
Result<WindowInfo> waitFor(XTestDriver& driver, std::chrono::milliseconds timeout, Predicate matches, const std::string& what)
{
    const auto giveUp = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (const WindowInfo& info : driver.windows())
            if (matches(info))
                return info;
        if (std::chrono::steady_clock::now() >= giveUp)
            return Error { "timed out waiting for " + what };
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

Result<WindowInfo> XTestDriver::waitForWindow(std::string_view name, std::chrono::milliseconds timeout)
{
    return waitFor(*this, timeout, [&](const WindowInfo& info) { return info.name == name; },
        "a window named '" + std::string(name) + "'");
}

Result<WindowInfo> XTestDriver::waitForFullScreen(std::chrono::milliseconds timeout)
{
    const int width = screenWidth();
    const int height = screenHeight();
    return waitFor(*this, timeout,
        [&](const WindowInfo& info) {
            // The comparisons allow a window larger than the screen. Override-redirect keeps a
            // maximised window of an ordinary program from matching.
            return info.overrideRedirect && info.x <= 0 && info.y <= 0 && info.x + info.width >= width
                && info.y + info.height >= height;
        },
        "a full-screen window");
}

bool XTestDriver::waitForWindowGone(std::string_view name, std::chrono::milliseconds timeout)
{
    const int width = screenWidth();
    const int height = screenHeight();
    // With a name, only the title counts; without one, the same test as in waitForFullScreen
    // applies.
    const auto present = [&](const WindowInfo& info) {
        if (!name.empty())
            return info.name == name;
        return info.overrideRedirect && info.x <= 0 && info.y <= 0 && info.x + info.width >= width
            && info.y + info.height >= height;
    };
    const auto giveUp = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        bool any = false;
        for (const WindowInfo& info : windows())
            any = any || present(info);
        if (!any)
            return true;
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int XTestDriver::screenWidth() const
{
    return DisplayWidth(m_display, DefaultScreen(m_display));
}

int XTestDriver::screenHeight() const
{
    return DisplayHeight(m_display, DefaultScreen(m_display));
}

Result<std::uint32_t> XTestDriver::pixel(int x, int y)
{
    // XGetImage beyond the screen raises an X error, and Xlib's default handler would end the
    // process, so the point is checked first.
    if (x < 0 || y < 0 || x >= screenWidth() || y >= screenHeight())
        return Error { "the point (" + std::to_string(x) + "," + std::to_string(y) + ") is outside the screen" };
    // Reading from the root window includes the visible windows on top of it, so this is what a
    // user would see.
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return Error { "cannot read the screen" };
    const std::uint32_t value = rgbOf(XGetPixel(image, 0, 0), DefaultVisual(m_display, DefaultScreen(m_display)));
    XDestroyImage(image);
    return value;
}

Result<bool> XTestDriver::saveScreenshot(const std::string& pngPath)
{
    const int width = screenWidth();
    const int height = screenHeight();
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), 0, 0, unsigned(width), unsigned(height),
        AllPlanes, ZPixmap);
    if (!image)
        return Error { "cannot read the screen" };
    const Visual* visual = DefaultVisual(m_display, DefaultScreen(m_display));
    // Rows are packed without padding, three bytes to a pixel, which matches the row stride of
    // width * 3 given to libpng below.
    std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
    std::size_t at = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t value = rgbOf(XGetPixel(image, x, y), visual);
            rgb[at++] = std::uint8_t(value >> 16);
            rgb[at++] = std::uint8_t(value >> 8);
            rgb[at++] = std::uint8_t(value);
        }
    XDestroyImage(image);

    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(width);
    png.height = png_uint_32(height);
    png.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&png, pngPath.c_str(), 0, rgb.data(), width * 3, nullptr))
        return Error { "cannot write '" + pngPath + "': " + png.message };
    return true;
}

bool XTestDriver::keyboardGrabbed()
{
    // X has no request that asks about a grab, so the driver tries one itself: success means that
    // no other client held it, and it is given back at once.
    const int status = XGrabKeyboard(m_display, DefaultRootWindow(m_display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (status == GrabSuccess)
        XUngrabKeyboard(m_display, CurrentTime);
    sync();
    // Other refusals, such as a window that is not viewable, do not count as a grab by someone
    // else.
    return status == AlreadyGrabbed || status == GrabFrozen;
}

bool XTestDriver::pointerGrabbed()
{
    // The same probe as for the keyboard; the event mask does not matter, as a successful grab is
    // released immediately.
    const int status = XGrabPointer(m_display, DefaultRootWindow(m_display), False, ButtonPressMask, GrabModeAsync,
        GrabModeAsync, None, None, CurrentTime);
    if (status == GrabSuccess)
        XUngrabPointer(m_display, CurrentTime);
    sync();
    return status == AlreadyGrabbed || status == GrabFrozen;
}

Result<bool> XTestDriver::cursorHidden()
{
    int event = 0, error = 0;
    if (!XFixesQueryExtension(m_display, &event, &error))
        return Error { "the display has no XFIXES extension" };
    XFixesCursorImage* cursor = XFixesGetCursorImage(m_display);
    if (!cursor)
        return Error { "cannot read the cursor" };
    // Hidden means that every pixel has an alpha of zero; the loop stops at the first one that has
    // not. An image without pixels counts as hidden too.
    bool hidden = true;
    const std::size_t count = std::size_t(cursor->width) * std::size_t(cursor->height);
    for (std::size_t i = 0; i < count && hidden; ++i)
        hidden = (cursor->pixels[i] & 0xFF000000ul) == 0;
    XFree(cursor);
    return hidden;
}

void XTestDriver::setResources(std::string_view resources)
{
    const Window root = DefaultRootWindow(m_display);
    // Removing the property restores a display without resources. Xlib reads it when a connection
    // opens, so connections that are already open keep the text they got then.
    if (resources.empty())
        XDeleteProperty(m_display, root, XA_RESOURCE_MANAGER);
    else
        XChangeProperty(m_display, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(resources.data()), int(resources.size()));
    sync();
}

} // namespace ondessa::e2e
