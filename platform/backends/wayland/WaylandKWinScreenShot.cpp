#include "platform/backends/wayland/WaylandKWinScreenShot.h"

#include "platform/backends/wayland/WaylandScreencopy.h"

#include <wayland-client-protocol.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#if ONDESSA_KWIN_CAPTURE
#include <systemd/sd-bus.h>
#endif

namespace ondessa::platform::wayland {

namespace {

constexpr const char* kService = "org.kde.KWin";
constexpr const char* kObject = "/org/kde/KWin/ScreenShot2";
constexpr const char* kInterface = "org.kde.KWin.ScreenShot2";
// KWin answers once it has drawn a frame (0.03-0.2 s); a busy one may take longer.
constexpr auto kCaptureLimit = std::chrono::seconds(5);

std::string ownExecutable()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, std::size_t(length)) : std::string("/usr/bin/vantor1");
}

// The wl_shm format whose bytes a QImage format (as the service reports it) has in memory.
std::optional<std::uint32_t> shmFormatOf(std::uint32_t imageFormat)
{
    switch (imageFormat) {
    case 4: // QImage::Format_RGB32
    case 5: // Format_ARGB32
    case 6: // Format_ARGB32_Premultiplied
        return WL_SHM_FORMAT_ARGB8888;
    case 16: // Format_RGBX8888
    case 17: // Format_RGBA8888
    case 18: // Format_RGBA8888_Premultiplied
        return WL_SHM_FORMAT_ABGR8888;
    default:
        return std::nullopt;
    }
}


} // namespace

bool WaylandKWinScreenShot::readPicture(int descriptor, std::vector<std::uint8_t>& bytes, std::size_t expected,
    Clock::duration limit)
{
    const TimePoint deadline = Clock::now() + limit;
    bytes.reserve(expected);
    std::uint8_t chunk[65536];
    while (bytes.size() < expected) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd waiting { descriptor, POLLIN, 0 };
        const int ready = poll(&waiting, 1, int(left));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue; // interrupted, or the time is up: looked at again above
        const ssize_t count = read(descriptor, chunk, std::min(sizeof chunk, expected - bytes.size()));
        if (count == 0)
            return true;
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    return true;
}

WaylandKWinScreenShot::~WaylandKWinScreenShot()
{
#if ONDESSA_KWIN_CAPTURE
    if (m_bus)
        sd_bus_flush_close_unref(m_bus);
#endif
}

std::string WaylandKWinScreenShot::refusal() const
{
    return "KWin shares the screen only with programs a desktop entry names: install one with Exec=" + ownExecutable()
        + " and X-KDE-DBUS-Restricted-Interfaces=" + kInterface
        + " in ~/.local/share/applications or /usr/share/applications (the package's vantor1.desktop names /usr/bin/vantor1)";
}

#if ONDESSA_KWIN_CAPTURE

bool WaylandKWinScreenShot::offered()
{
    if (m_offered)
        return *m_offered;
    m_offered = false;
    if (sd_bus_open_user(&m_bus) < 0) {
        m_bus = nullptr;
        return false;
    }
    // The service's version, readable by anyone: the capture itself is what KWin guards.
    sd_bus_error error = SD_BUS_ERROR_NULL;
    std::uint32_t version = 0;
    if (sd_bus_get_property_trivial(m_bus, kService, kObject, kInterface, "Version", &error, 'u', &version) >= 0)
        m_offered = version >= 1;
    sd_bus_error_free(&error);
    return *m_offered;
}

WaylandKWinScreenShot::Outcome WaylandKWinScreenShot::capture(const std::string& connector, graphics::Size desktop,
    graphics::Rect from, graphics::Surface& target, graphics::Point at)
{
    if (!offered() || connector.empty())
        return Outcome::Failed;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return Outcome::Failed;
    const int readEnd = ends[0];
    const int writeEnd = ends[1];

    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    bool built = sd_bus_message_new_method_call(m_bus, &call, kService, kObject, kInterface, "CaptureScreen") >= 0
        && sd_bus_message_append(call, "s", connector.c_str()) >= 0
        && sd_bus_message_append(call, "a{sv}", 2, "native-resolution", "b", 1, "include-cursor", "b", 0) >= 0
        && sd_bus_message_append(call, "h", writeEnd) >= 0; // the message holds a copy of the descriptor
    close(writeEnd);
    const auto limit = std::chrono::duration_cast<std::chrono::microseconds>(kCaptureLimit).count();
    const bool answered = built && sd_bus_call(m_bus, call, std::uint64_t(limit), &error, &reply) >= 0;
    sd_bus_message_unref(call); // its copy of the write end goes: the pipe ends where KWin's copy does
    Outcome outcome = Outcome::Failed;
    if (!answered) {
        if (sd_bus_error_is_set(&error) && std::string_view(error.name).ends_with(".NoAuthorized"))
            outcome = Outcome::Refused;
        sd_bus_error_free(&error);
        close(readEnd);
        return outcome;
    }

    // The picture's description: type "raw", its size, stride and QImage format.
    std::string type;
    std::uint32_t width = 0, height = 0, stride = 0, format = 0;
    if (sd_bus_message_enter_container(reply, 'a', "{sv}") > 0) {
        while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
            const char* key = nullptr;
            char kind = 0;
            const char* contents = nullptr;
            if (sd_bus_message_read(reply, "s", &key) < 0 || sd_bus_message_peek_type(reply, &kind, &contents) < 0)
                break;
            const std::string_view name(key);
            std::uint32_t* number = name == "width" ? &width
                : name == "height"                  ? &height
                : name == "stride"                  ? &stride
                : name == "format"                  ? &format
                                                    : nullptr;
            const char* text = nullptr;
            if (number && contents && std::string_view(contents) == "u")
                sd_bus_message_read(reply, "v", "u", number);
            else if (name == "type" && contents && std::string_view(contents) == "s" && sd_bus_message_read(reply, "v", "s", &text) >= 0)
                type = text;
            else
                sd_bus_message_skip(reply, "v");
            sd_bus_message_exit_container(reply);
        }
        sd_bus_message_exit_container(reply);
    }
    sd_bus_message_unref(reply);

    const std::optional<std::uint32_t> shmFormat = shmFormatOf(format);
    std::vector<std::uint8_t> bytes;
    const std::size_t expected = std::size_t(stride) * height;
    // A description past any real output's (16384 pixels a side, rows padded by a little at most)
    // is read as a failure rather than trusted with memory.
    const bool read = type == "raw" && shmFormat && width > 0 && height > 0 && width <= 16384 && height <= 16384
        && stride >= width * 4 && stride <= width * 4 + 256 && readPicture(readEnd, bytes, expected, kCaptureLimit)
        && bytes.size() >= expected;
    close(readEnd);
    if (!read)
        return Outcome::Failed;
    // KWin's picture is the output as it shows, already turned: only sampled to its desktop pixels.
    const graphics::Size size { int(width), int(height) };
    if (!WaylandScreencopy::convert(bytes.data(), int(stride), *shmFormat, false, size, { 0, desktop }, from, target, at))
        return Outcome::Failed;
    return Outcome::Captured;
}

#else // built without sd-bus: KWin's service cannot be called

bool WaylandKWinScreenShot::offered()
{
    return false;
}

WaylandKWinScreenShot::Outcome WaylandKWinScreenShot::capture(const std::string&, graphics::Size, graphics::Rect,
    graphics::Surface&, graphics::Point)
{
    return Outcome::Failed;
}

#endif

} // namespace ondessa::platform::wayland
