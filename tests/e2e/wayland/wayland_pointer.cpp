// wayland_pointer: the tests' virtual pointer for shell scripts and by hand.
//   wayland_pointer SOCKET move-to X Y LAYOUT_WIDTH LAYOUT_HEIGHT
//   wayland_pointer SOCKET move-by DX DY
//   wayland_pointer SOCKET click [BUTTON]      (Linux button code; default 272, the left button)
// SOCKET is a Wayland display's name or its socket's path. Each run is a new pointer device of
// the seat. Exit status 0 on success, 1 when the compositor refused, 2 for a usage error.

#include "tests/e2e/wayland/VirtualPointer.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using ondessa::e2e::VirtualPointer;

int main(int argc, char** argv)
{
    const std::string command = argc > 2 ? argv[2] : "";
    const auto number = [&](int index) { return std::atof(argv[index]); };
    if (!((command == "move-to" && argc == 7) || (command == "move-by" && argc == 5) || (command == "click" && argc <= 4))) {
        std::fprintf(stderr, "usage: wayland_pointer SOCKET move-to X Y LAYOUT_WIDTH LAYOUT_HEIGHT | move-by DX DY | click [BUTTON]\n");
        return 2;
    }
    auto pointer = VirtualPointer::connect(argv[1]);
    if (!pointer) {
        std::fprintf(stderr, "wayland_pointer: %s\n", pointer.error().message.c_str());
        return 1;
    }
    ondessa::Result<bool> done = true;
    if (command == "move-to")
        done = pointer.value()->moveTo(int(number(3)), int(number(4)), int(number(5)), int(number(6)));
    else if (command == "move-by")
        done = pointer.value()->moveBy(number(3), number(4));
    else
        done = pointer.value()->click(argc == 4 ? std::uint32_t(number(3)) : VirtualPointer::kLeftButton);
    if (!done) {
        std::fprintf(stderr, "wayland_pointer: %s\n", done.error().message.c_str());
        return 1;
    }
    return 0;
}
