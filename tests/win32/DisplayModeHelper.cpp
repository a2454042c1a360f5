// display_mode_helper WIDTH HEIGHT: changes the display mode the way a user's control panel
// does (ChangeDisplaySettingsExW), for the end-to-end test of a saver that follows it. Exit
// status 0 once the system reports the new size, 1 when the change was refused, 2 on bad use.

#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const int width = argc == 3 ? std::atoi(argv[1]) : 0;
    const int height = argc == 3 ? std::atoi(argv[2]) : 0;
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: display_mode_helper WIDTH HEIGHT\n");
        return 2;
    }
    DEVMODEW mode {};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = DWORD(width);
    mode.dmPelsHeight = DWORD(height);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    const LONG result = ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr);
    if (result != DISP_CHANGE_SUCCESSFUL) {
        std::fprintf(stderr, "display_mode_helper: the change to %dx%d was refused (%ld)\n", width, height, result);
        return 1;
    }
    return GetSystemMetrics(SM_CXSCREEN) == width && GetSystemMetrics(SM_CYSCREEN) == height ? 0 : 1;
}
