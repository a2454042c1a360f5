// Another program's window, for the end-to-end tests of the Windows build under Wine: a plain
// captioned top-level window titled "Other program". It writes its HWND in decimal, then a line
// break, to the file its first argument names (so a test can pass "/c:HWND"); with
// "--foreground-after MS" it opens without taking the front and takes it after that many
// milliseconds, as a notification or an installer would, appending "foreground 1" (or 0 when
// refused). With "--topmost-after MS" it opens hidden and shows itself topmost, without taking
// the front, after that many milliseconds, as a notification would, appending "topmost". It runs
// until its window is closed or it is ended.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr UINT_PTR kForegroundTimer = 1;
constexpr UINT_PTR kTopmostTimer = 2;

void append(const char* path, const std::string& line)
{
    if (FILE* file = std::fopen(path, "ab")) {
        std::fputs(line.c_str(), file);
        std::fclose(file);
    }
}

const char* g_path = nullptr;

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kForegroundTimer) {
        KillTimer(hwnd, kForegroundTimer);
        const BOOL taken = SetForegroundWindow(hwnd);
        append(g_path, std::string("foreground ") + (taken && GetForegroundWindow() == hwnd ? "1" : "0") + "\n");
        return 0;
    }
    if (message == WM_TIMER && wParam == kTopmostTimer) {
        KillTimer(hwnd, kTopmostTimer);
        SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        append(g_path, "topmost\n");
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

int main(int argc, char** argv)
{
    const bool foregroundLater = argc == 4 && std::strcmp(argv[2], "--foreground-after") == 0;
    const bool topmostLater = argc == 4 && std::strcmp(argv[2], "--topmost-after") == 0;
    if (argc != 2 && !foregroundLater && !topmostLater) {
        std::fprintf(stderr, "usage: other_program FILE [--foreground-after MS | --topmost-after MS]\n");
        return 2;
    }
    g_path = argv[1];
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"OtherProgram";
    RegisterClassW(&windowClass);
    HWND hwnd = CreateWindowExW(0, L"OtherProgram", L"Other program", WS_OVERLAPPEDWINDOW, 40, 40, 300, 200, nullptr,
        nullptr, windowClass.hInstance, nullptr);
    if (!hwnd)
        return 1;
    // Taking the front later, it opens behind whatever is in front now; shown topmost later, it
    // opens hidden.
    if (!topmostLater) {
        ShowWindow(hwnd, foregroundLater ? SW_SHOWNOACTIVATE : SW_SHOWNORMAL);
        UpdateWindow(hwnd);
    }
    append(g_path, std::to_string(reinterpret_cast<std::uintptr_t>(hwnd)) + "\n");
    if (argc == 4)
        SetTimer(hwnd, foregroundLater ? kForegroundTimer : kTopmostTimer, UINT(std::strtoul(argv[3], nullptr, 10)), nullptr);
    MSG message {};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
