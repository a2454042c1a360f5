// win32_saver_floor: the least a Windows program of the saver's shape does, for saver_run_bench
// to measure beside vantor1.scr under Wine. A topmost full-screen popup shows the desktop
// tinted (snapshot into a DIB section, tinted there by a raster operation, one BitBlt), then a
// 213 x 307 DIB section is put at a moving place once a frame, leaving a trail. Frames are paced
// by a high-resolution waitable timer; the program sleeps in MsgWaitForMultipleObjectsEx and
// looks at its message queue only when woken by a message. It ends, with status 0, on a key, a
// button or a pointer move of more than two pixels, as the saver does.

#include <windows.h>

#include <cstdlib>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

constexpr int kPictureWidth = 213;
constexpr int kPictureHeight = 307;
constexpr COLORREF kTint = RGB(170, 210, 250);
constexpr DWORD kDestinationAndPattern = 0x00A000C9; // DPa: each pixel AND the brush
constexpr LONGLONG kFrame = 166'667; // 100 ns units: 60 a second

bool g_ended = false;
POINT g_pointer { -1, -1 };

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        g_ended = true;
        return 0;
    case WM_MOUSEMOVE: {
        const POINT at { short(LOWORD(lParam)), short(HIWORD(lParam)) };
        if (g_pointer.x >= 0 && (std::abs(at.x - g_pointer.x) > 2 || std::abs(at.y - g_pointer.y) > 2))
            g_ended = true;
        g_pointer = at;
        return 0;
    }
    case WM_SETCURSOR:
        SetCursor(nullptr);
        return TRUE;
    case WM_ERASEBKGND:
        return 1;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// A top-down 32-bit DIB section selected into a memory context of its own.
struct DibSection {
    HDC dc = nullptr;
    DWORD* pixels = nullptr;

    DibSection(int width, int height)
    {
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        if (bitmap && dc)
            SelectObject(dc, bitmap);
        pixels = static_cast<DWORD*>(bits);
    }
};

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    SetProcessDPIAware();
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);

    WNDCLASSW windowClass {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"SaverFloor";
    if (!RegisterClassW(&windowClass))
        return 1;

    // The first frame: the desktop tinted, before the window covers it.
    DibSection screen(width, height);
    DibSection picture(kPictureWidth, kPictureHeight);
    if (!screen.pixels || !picture.pixels)
        return 1;
    HDC desktop = GetDC(nullptr);
    BitBlt(screen.dc, 0, 0, width, height, desktop, 0, 0, SRCCOPY);
    ReleaseDC(nullptr, desktop);
    SelectObject(screen.dc, CreateSolidBrush(kTint));
    PatBlt(screen.dc, 0, 0, width, height, kDestinationAndPattern);
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            picture.pixels[y * kPictureWidth + x] = DWORD(x * 255 / kPictureWidth) << 16 | DWORD(y * 255 / kPictureHeight) << 8 | 0x40;

    HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"SaverFloor", L"", WS_POPUP, 0, 0, width, height,
        nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    HDC target = GetDC(window);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(window);
    BitBlt(target, 0, 0, width, height, screen.dc, 0, 0, SRCCOPY);
    GdiFlush();

    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (!timer)
        timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
    FILETIME start {};
    GetSystemTimeAsFileTime(&start);
    LARGE_INTEGER due {};
    due.QuadPart = LONGLONG(ULARGE_INTEGER { { start.dwLowDateTime, start.dwHighDateTime } }.QuadPart) + kFrame;
    SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);

    int x = 0, y = 0, stepX = 3, stepY = 2;
    while (!g_ended) {
        const DWORD woken = MsgWaitForMultipleObjectsEx(1, &timer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woken == WAIT_OBJECT_0 + 1) {
            MSG message {};
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_QUIT)
                    g_ended = true;
                DispatchMessageW(&message);
            }
            continue;
        }
        // Absolute due times: the beat does not drift with the time each frame takes.
        due.QuadPart += kFrame;
        SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
        x += stepX;
        y += stepY;
        if (x <= 0 || x >= width - kPictureWidth)
            stepX = -stepX;
        if (y <= 0 || y >= height - kPictureHeight)
            stepY = -stepY;
        BitBlt(target, x, y, kPictureWidth, kPictureHeight, picture.dc, 0, 0, SRCCOPY);
        GdiFlush();
    }
    return 0;
}
