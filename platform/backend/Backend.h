#pragma once
// What a platform must offer the forms runtime. A backend shows windows, presents rectangles of
// surfaces that the runtime has drawn, reports input, keeps time, and reaches the few operating
// system services the program uses. It never draws program content itself.
//
// Every function is pure virtual: a backend that cannot do something says so in its own way
// (a false result, an error code), never by silently inheriting a no-op.

#include "platform/backend/Events.h"
#include "platform/graphics/Surface.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ondessa::platform {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

struct ScreenMetrics {
    graphics::Size pixels;
    float dotsPerInchX = 96;
    float dotsPerInchY = 96;
};

enum class WindowKind {
    FullScreen, // borderless, above everything, input grabbed while shown
    Dialog, // borderless, at its stored place, no taskbar entry
    MessageBox, // titled, modal to the program
};

struct WindowDescription {
    WindowKind kind = WindowKind::Dialog;
    graphics::Rect bounds; // client area in screen pixels
    std::string title; // UTF-8
    bool showInTaskbar = false;
    const graphics::Surface* icon = nullptr; // optional; copied by the backend
};

// A registry value as the system stores it.
struct RegistryValue {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> bytes;
};

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

// A read-only view of the system registry, as much of it as the program reads.
class RegistryView {
public:
    virtual ~RegistryView() = default;
    virtual bool keyExists(RegistryRoot root, std::string_view path) const = 0;
    virtual std::optional<RegistryValue> value(RegistryRoot root, std::string_view path, std::string_view name) const = 0;
};

struct FontDescription {
    std::string name = "MS Sans Serif";
    float points = 8.0f;
    int weight = 400;
    bool italic = false;
    int charset = 0;
};

struct TextExtent {
    int width = 0; // advance of the whole line, pixels
    int ascent = 0;
    int descent = 0;
    int height() const { return ascent + descent; }
};

// Rasterizes single lines of text into surfaces.
class TextRenderer {
public:
    virtual ~TextRenderer() = default;
    virtual TextExtent measure(const FontDescription& font, std::string_view utf8, float dotsPerInch) = 0;
    // Draws with the top of the line's ascent at `topLeft`, clipped to `clip`.
    virtual void draw(graphics::Surface& target, graphics::Rect clip, graphics::Point topLeft,
        const FontDescription& font, std::string_view utf8, graphics::Pixel colour, float dotsPerInch) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    // Screen
    virtual ScreenMetrics screenMetrics() const = 0;
    // Copies `area` of the screen (screen pixels) as it is now into `target` with its top-left
    // at `at`, clipped to both; false (target untouched) where the screen cannot be read.
    virtual bool captureScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at) = 0;

    // Windows
    virtual WindowHandle createWindow(const WindowDescription& description) = 0;
    virtual void destroyWindow(WindowHandle window) = 0;
    virtual void setWindowBounds(WindowHandle window, graphics::Rect bounds) = 0;
    virtual void showWindow(WindowHandle window) = 0;
    virtual void hideWindow(WindowHandle window) = 0;
    // A surface for a window's content or persistent image that present() can put on the screen
    // without copying it first (memory shared with the display server, where there is one).
    virtual graphics::Surface allocateSurface(graphics::Size size, graphics::Pixel fill) = 0;
    // Puts the `dirty` rectangles of `surface` (the window's whole content) on the screen.
    virtual void present(WindowHandle window, const graphics::Surface& surface, std::span<const graphics::Rect> dirty) = 0;

    // Events and time
    virtual std::optional<Event> pollEvent() = 0;
    // Blocks until an event is pending or `deadline` has passed.
    virtual void waitForEvents(TimePoint deadline) = 0;
    // Blocks until the display's next refresh; events arriving meanwhile stay pending.
    virtual void waitForNextFrame() = 0;
    virtual TimePoint now() const = 0;

    // Operating-system services
    virtual void setCursorVisible(bool visible) = 0;
    // Claims this process's place among running instances of the program; true when another
    // instance was already running. Called once, at start-up.
    virtual bool claimInstance() = 0;
    virtual TextRenderer& textRenderer() = 0;
    virtual const RegistryView& registry() const = 0;
    // Asks the desktop to open `file` (a document, program or address) without waiting for it.
    // Returns more than 32 on success, else a shell error code (2: no program to open it).
    virtual int openDocument(std::string_view verb, std::string_view file, std::string_view parameters,
        std::string_view directory, int showCommand) = 0;
};

} // namespace ondessa::platform
