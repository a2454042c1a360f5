// kwin_test_client COMMANDS ANSWERS: the KWin tests' hands and eyes inside a KWin session, run
// as the session's account (KWin grants its fake input and screenshots by the caller's
// executable, through desktop entries naming this program). It reads one command a line from
// the FIFO COMMANDS and answers each with one line on the FIFO ANSWERS ("ok", or "error: why"):
//
//   move X Y            the pointer to X, Y of the output layout
//   moveby DX DY        the pointer by DX, DY
//   button CODE 1|0     a button (Linux code) pressed or released
//   key CODE            a key (Linux code) pressed and released
//   shot OUTPUT PATH    what OUTPUT shows, written to PATH as a binary PPM (P6)
//
// Its fake input device is there from the start, so the seat has a pointer and a keyboard before
// the program under test binds them.

#include "fake-input-client-protocol.h"

#include <systemd/sd-bus.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <unistd.h>

namespace {

struct Globals {
    org_kde_kwin_fake_input* input = nullptr;
};

void announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    auto& globals = *static_cast<Globals*>(data);
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        globals.input = static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}

void removed(void*, wl_registry*, std::uint32_t) { }

// The raw picture KWin writes, as a PPM; an empty string or why not.
std::string screenshot(sd_bus* bus, const std::string& output, const std::string& path)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return "no pipe";
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int called = sd_bus_call_method(bus, "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
        "CaptureScreen", &error, &reply, "sa{sv}h", output.c_str(), 2, "native-resolution", "b", 1, "include-cursor", "b", 0,
        ends[1]);
    close(ends[1]);
    if (called < 0) {
        const std::string why = error.name ? std::string(error.name) + ": " + (error.message ? error.message : "") : "no answer";
        sd_bus_error_free(&error);
        close(ends[0]);
        return why;
    }
    std::uint32_t width = 0, height = 0, stride = 0, format = 0;
    sd_bus_message_enter_container(reply, 'a', "{sv}");
    while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
        const char* key = nullptr;
        const char* contents = nullptr;
        char type = 0;
        sd_bus_message_read(reply, "s", &key);
        sd_bus_message_peek_type(reply, &type, &contents);
        std::uint32_t* field = !std::strcmp(key, "width") ? &width
            : !std::strcmp(key, "height")                ? &height
            : !std::strcmp(key, "stride")                ? &stride
            : !std::strcmp(key, "format")                ? &format
                                                         : nullptr;
        if (field && contents && !std::strcmp(contents, "u"))
            sd_bus_message_read(reply, "v", "u", field);
        else
            sd_bus_message_skip(reply, "v");
        sd_bus_message_exit_container(reply);
    }
    sd_bus_message_unref(reply);
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    for (ssize_t count; (count = read(ends[0], chunk, sizeof chunk)) != 0;) {
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    close(ends[0]);
    if (bytes.size() < std::size_t(stride) * height || width == 0)
        return "a short picture: " + std::to_string(bytes.size()) + " bytes";
    // QImage's 32-bit formats: ARGB32 kinds are B, G, R, A in memory, RGBA8888 kinds R, G, B, A.
    const bool rgbaOrder = format >= 16 && format <= 18;
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << width << " " << height << "\n255\n";
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned char* pixel = bytes.data() + std::size_t(y) * stride + x * 4;
            const char rgb[3] = { char(rgbaOrder ? pixel[0] : pixel[2]), char(pixel[1]), char(rgbaOrder ? pixel[2] : pixel[0]) };
            file.write(rgb, 3);
        }
    return file ? "" : "cannot write " + path;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kwin_test_client COMMANDS ANSWERS\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "kwin_test_client: no Wayland display\n");
        return 1;
    }
    Globals globals;
    static const wl_registry_listener listener { &announced, &removed };
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &globals);
    wl_display_roundtrip(display);
    if (!globals.input) {
        std::fprintf(stderr, "kwin_test_client: KWin grants no org_kde_kwin_fake_input (version 4)\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(globals.input, "kwin_test_client", "end-to-end tests");
    wl_display_roundtrip(display);
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        std::fprintf(stderr, "kwin_test_client: no session bus\n");
        return 1;
    }

    std::ifstream commands(argv[1]);
    std::ofstream answers(argv[2]);
    for (std::string line; std::getline(commands, line);) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        std::string answer;
        if (verb == "move" || verb == "moveby") {
            double x = 0, y = 0;
            words >> x >> y;
            if (verb == "move")
                org_kde_kwin_fake_input_pointer_motion_absolute(globals.input, wl_fixed_from_double(x), wl_fixed_from_double(y));
            else
                org_kde_kwin_fake_input_pointer_motion(globals.input, wl_fixed_from_double(x), wl_fixed_from_double(y));
        } else if (verb == "button") {
            std::uint32_t code = 0, pressed = 0;
            words >> code >> pressed;
            org_kde_kwin_fake_input_button(globals.input, code, pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (verb == "key") {
            std::uint32_t code = 0;
            words >> code;
            org_kde_kwin_fake_input_keyboard_key(globals.input, code, WL_KEYBOARD_KEY_STATE_PRESSED);
            wl_display_roundtrip(display);
            org_kde_kwin_fake_input_keyboard_key(globals.input, code, WL_KEYBOARD_KEY_STATE_RELEASED);
        } else if (verb == "shot") {
            std::string output, path;
            words >> output >> path;
            answer = screenshot(bus, output, path);
        } else {
            answer = "unknown command '" + verb + "'";
        }
        if (wl_display_roundtrip(display) < 0)
            answer = "KWin closed the connection";
        answers << (answer.empty() ? "ok" : "error: " + answer) << std::endl;
    }
    sd_bus_flush_close_unref(bus);
    org_kde_kwin_fake_input_destroy(globals.input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
