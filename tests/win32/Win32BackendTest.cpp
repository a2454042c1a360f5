// The Windows backend against the real system (run under Wine on the build machine): backing
// stores and presenting, captures without our own windows, the screen's DPI as the awareness
// granted makes it, a dialog following a DPI change, the registry as the program reads it, the
// single-instance mutex across processes, the messages the program hears of, and the command line.

#include "config/modInternetConnection.h"
#include "platform/backend/PlatformBackend.h"
#include "platform/backends/win32/Win32CommandLine.h"
#include "platform/backends/win32/Win32Dpi.h"
#include "platform/backends/win32/Win32InstanceMutex.h"
#include "platform/backends/win32/Win32OwnerWindow.h"
#include "platform/backends/win32/Win32WindowSystem.h"
#include "platform/forms/Runtime.h"
#include "platform/forms/Units.h"
#include "tests/support/TestCaseName.h"
#include "tests/support/TestIdentity.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ondessa::platform::win32 {
namespace {

using graphics::Pixel;
using graphics::Rect;

// Gives the tests one real platform per suite and keeps track of the windows each test opens. The
// suites derived from it inherit the same set-up, so each of them creates the platform anew and
// drops it at its end.
class Win32BackendTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        // On the heap behind a plain pointer, so the platform ends in TearDownTestSuite and not
        // during the destruction of statics after main. The optional is empty when creation
        // failed, and the error text then says why.
        s_platform = new std::optional<Platform>(createPlatform(testing_support::testIdentity(), StartCommand {}, error));
        ASSERT_TRUE(*s_platform) << error;
    }
    static void TearDownTestSuite()
    {
        delete s_platform;
        // The next suite built on this fixture stores its own platform in the same pointer.
        s_platform = nullptr;
    }
    void TearDown() override
    {
        // The platform outlives the test, so its windows must not: a leftover one would cover the
        // screen that the next test reads.
        for (WindowHandle window : m_windows)
            backend().destroyWindow(window);
        // Destroying windows can leave events behind. They are drained here so that the next test
        // does not count them as its own.
        while (backend().pollEvent()) { }
    }

    // The cast is unchecked and relies on the platform created here having the Windows window
    // system. It opens up what the general interface lacks, such as translate, displayReads and
    // nativeWindow.
    static Win32WindowSystem& backend() { return static_cast<Win32WindowSystem&>(*(*s_platform)->windowSystem); }
    static SystemServices& services() { return *(*s_platform)->services; }
    static HWND hwndOf(WindowHandle window) { return reinterpret_cast<HWND>(backend().nativeWindow(window)); }

    WindowHandle show(WindowKind kind, Rect bounds)
    {
        const WindowHandle window = backend().createWindow({ kind, bounds, "Test" });
        // Recorded at once, so TearDown destroys the window even when the test stops at a failed
        // assertion.
        m_windows.push_back(window);
        backend().showWindow(window);
        return window;
    }

    // Serves the system's messages for a moment, as the runtime's loop would.
    static void settle()
    {
        // Takes 300 milliseconds whatever happens, and throws away the events it meets. A test
        // that wants to see an event must therefore cause it after settling, not before.
        const TimePoint until = backend().now() + std::chrono::milliseconds(300);
        while (backend().now() < until) {
            while (backend().pollEvent()) { }
            backend().waitForEvents(until);
        }
    }

    // The screen's pixel read by GDI itself, not through the backend (whose captures leave our
    // windows out).
    static Pixel screenPixel(int x, int y)
    {
        HDC screen = GetDC(nullptr);
        const COLORREF colour = GetPixel(screen, x, y);
        ReleaseDC(nullptr, screen);
        // A COLORREF holds blue in its high byte and red in its low one, the reverse of a Pixel,
        // and no alpha. RGB(0x10, 0x20, 0x30) comes out as 0xFF102030.
        return 0xFF000000u | Pixel(GetRValue(colour)) << 16 | Pixel(GetGValue(colour)) << 8 | Pixel(GetBValue(colour));
    }

    static std::optional<Platform>* s_platform;
    std::vector<WindowHandle> m_windows;
};

std::optional<Platform>* Win32BackendTest::s_platform = nullptr;

TEST_F(Win32BackendTest, BackingStoresLiveInDibSectionsThatAFlushPutsOnTheScreen)
{
    const ScreenMetrics metrics = backend().screenMetrics();
    const WindowHandle window = show(WindowKind::FullScreen, {});
    auto store = backend().createBackingStore(window, metrics.pixels, 0xFF204060u);
    // Its pixels are GDI's: the DIB section's own memory, not a copy.
    ASSERT_TRUE(backend().livesInDibSection(*store));
    // A reference into the store, so everything drawn through it below is what the next flush puts
    // on the screen.
    graphics::Surface& content = store->pixels();
    ASSERT_EQ(content.pixel(0, 0), 0xFF204060u);
    const Rect red { 100, 50, 20, 10 };
    content.fillRect(red, 0xFFFF0000u);
    const Rect whole = content.rect();
    store->flush({ &whole, 1 });
    settle();

    EXPECT_EQ(screenPixel(0, 0), 0xFF204060u);
    EXPECT_EQ(screenPixel(100, 50), 0xFFFF0000u);
    // The red rectangle starts at (100, 50) and is 20 by 10, so (119, 59) is its last pixel and
    // (120, 60) the first one past its corner.
    EXPECT_EQ(screenPixel(119, 59), 0xFFFF0000u);
    EXPECT_EQ(screenPixel(120, 60), 0xFF204060u);

    // Only the flushed rectangle goes out.
    content.fill(0xFF00FF00u);
    // All of the store is green by now, but only these 8 by 8 pixels are flushed. The screen must
    // turn green up to (7, 7) and keep the earlier picture from (8, 8) on.
    const Rect corner { 0, 0, 8, 8 };
    store->flush({ &corner, 1 });
    settle();
    EXPECT_EQ(screenPixel(7, 7), 0xFF00FF00u);
    EXPECT_EQ(screenPixel(8, 8), 0xFF204060u);
    EXPECT_EQ(screenPixel(100, 50), 0xFFFF0000u);
}

// A window of a solid colour that is not the backend's: what another program shows. Topmost
// and never activated, so it shows over whatever the test left and takes nothing from it.
class PaintedWindow {
public:
    // The class has no brush when it is registered, because the colour differs from window to
    // window. It is set on the class once the window exists.
    PaintedWindow(Rect bounds, COLORREF colour)
        : m_brush(CreateSolidBrush(colour))
    {
        WNDCLASSW windowClass {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"OndessaPaintedWindow";
        RegisterClassW(&windowClass); // a second time fails harmlessly
        m_hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"OndessaPaintedWindow", L"Painted",
            WS_POPUP, bounds.x, bounds.y, bounds.width, bounds.height, nullptr, nullptr, windowClass.hInstance, nullptr);
        // This replaces the brush for every window of the class. The immediate erase below paints
        // this window in its own colour before another instance can change the brush again.
        SetClassLongPtrW(m_hwnd, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(m_brush));
        SetWindowPos(m_hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        RedrawWindow(m_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    ~PaintedWindow()
    {
        // The window goes before the brush that it is painted with.
        DestroyWindow(m_hwnd);
        DeleteObject(m_brush);
    }
    // A copy would destroy the same window and brush a second time.
    PaintedWindow(const PaintedWindow&) = delete;
    PaintedWindow& operator=(const PaintedWindow&) = delete;

private:
    HBRUSH m_brush;
    HWND m_hwnd = nullptr;
};

TEST_F(Win32BackendTest, CaptureIsOpaqueClippedAndPlaced)
{
    const PaintedWindow dark({ 0, 0, 16, 16 }, RGB(0x10, 0x20, 0x30));
    // Created second, so it lies on top: the screen's corner is white for 4 by 4 pixels and dark
    // around that up to 16.
    const PaintedWindow white({ 0, 0, 4, 4 }, RGB(0xFF, 0xFF, 0xFF));
    settle();

    // From two pixels left of and above the screen: the screen's corner lands at (2, 2).
    graphics::Surface target(10, 10, 0x00000000u);
    // The area starts at -2, so target pixel x shows screen column x - 2. Target (5, 5) is screen
    // (3, 3), the last white pixel, and (6, 6) is screen (4, 4), already dark. The area is 8 wide
    // and ends at target column 7, which leaves (8, 8) alone.
    ASSERT_TRUE(backend().captureScreen(target, { -2, -2, 8, 8 }, { 0, 0 }));
    EXPECT_EQ(target.pixel(1, 1), 0x00000000u) << "outside the screen: untouched";
    EXPECT_EQ(target.pixel(2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(target.pixel(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(target.pixel(6, 6), 0xFF102030u) << "GDI's alpha 0 is made opaque";
    EXPECT_EQ(target.pixel(8, 8), 0x00000000u) << "beyond the area: untouched";
}

// A cover made while the saver shows reads the screen: neither may see itself or the other.
// Where the system leaves our windows out of captures it shows what lies under them; where it
// refuses (Wine; Windows before 10 2004), their part is not read and the target keeps its pixels.
TEST_F(Win32BackendTest, CapturesLeaveOurOwnWindowsOut)
{
    const PaintedWindow below({ 0, 0, 128, 64 }, RGB(0x10, 0x20, 0x30));
    settle();
    const WindowHandle cover = show(WindowKind::Cover, { 0, 0, 64, 64 });
    auto store = backend().createBackingStore(cover, { 64, 64 }, 0xFFFF0000u);
    const Rect whole = store->pixels().rect();
    store->flush({ &whole, 1 });
    settle();
    // Without this check a cover that never appeared would pass the test, since the window below
    // would be read in any case.
    ASSERT_EQ(screenPixel(10, 10), 0xFFFF0000u) << "the cover does not show";

    // The affinity read back from the cover decides which of the two outcomes is expected. At 0x11
    // the colour of the window below comes through, and otherwise the target keeps its zeros.
    DWORD affinity = 0;
    GetWindowDisplayAffinity(hwndOf(cover), &affinity);
    graphics::Surface target(128, 64, 0x00000000u);
    ASSERT_TRUE(backend().captureScreen(target, { 0, 0, 128, 64 }, { 0, 0 }));
    EXPECT_EQ(target.pixel(100, 10), 0xFF102030u) << "beside the cover: read";
    // Column 64 is the first beside the cover and column 63 the last beneath it, so the border
    // between the two is checked to the pixel.
    EXPECT_EQ(target.pixel(64, 63), 0xFF102030u);
    EXPECT_EQ(target.pixel(10, 10), affinity == 0x11 ? 0xFF102030u : 0x00000000u) << "under the cover";
    EXPECT_EQ(target.pixel(63, 63), affinity == 0x11 ? 0xFF102030u : 0x00000000u);
}

TEST_F(Win32BackendTest, TwipsPerPixelComeFromTheMonitorsDpi)
{
    const ScreenMetrics metrics = backend().screenMetrics();
    HDC screen = GetDC(nullptr);
    // Asked of GDI directly, as a second source to hold the backend's metrics against.
    const int logicalX = GetDeviceCaps(screen, LOGPIXELSX);
    const int logicalY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(metrics.dotsPerInchX, float(logicalX));
    EXPECT_EQ(metrics.dotsPerInchY, float(logicalY));
    EXPECT_EQ(metrics.pixels.width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(metrics.pixels.height, GetSystemMetrics(SM_CYSCREEN));
    const forms::TwipScale scale = forms::TwipScale::fromDotsPerInch(metrics.dotsPerInchX, metrics.dotsPerInchY);
    // There are 1440 twips to an inch, so 96 DPI gives 15 twips per pixel and 144 DPI would give
    // 10.
    EXPECT_FLOAT_EQ(scale.twipsPerPixelX, 1440.0f / float(logicalX));
    if (logicalX == 96) {
        EXPECT_FLOAT_EQ(scale.twipsPerPixelX, 15.0f);
    }
}

// What a pixel is follows the awareness the system granted, not the one asked for.
struct DpiCase {
    const char* what;
    DpiAwareness granted;
    // Empty when the monitor's DPI is not known. The expected value is then the system's.
    std::optional<MonitorDpi> monitor;
    MonitorDpi expected;
};

class Win32DpiChoice : public testing::TestWithParam<DpiCase> { };

TEST_P(Win32DpiChoice, FollowsTheGrantedAwareness)
{
    const DpiCase& c = GetParam();
    // Unlike 96 and unlike each monitor in the table, so the result shows which of the three
    // sources was chosen.
    const MonitorDpi system { 120, 120 };
    EXPECT_EQ(dpiUnder(c.granted, c.monitor, system), c.expected);
}

// The 144 by 168 monitor has different values for its two axes, so swapping them would show.
INSTANTIATE_TEST_SUITE_P(Cases, Win32DpiChoice,
    testing::Values(DpiCase { "unaware, logical pixels", DpiAwareness::Unaware, MonitorDpi { 144, 144 }, { 96, 96 } },
        DpiCase { "system aware, the system's", DpiAwareness::System, MonitorDpi { 144, 144 }, { 120, 120 } },
        DpiCase { "per monitor, the monitor's", DpiAwareness::PerMonitor, MonitorDpi { 144, 168 }, { 144, 168 } },
        DpiCase { "per monitor v2, the monitor's", DpiAwareness::PerMonitorV2, MonitorDpi { 192, 192 }, { 192, 192 } },
        DpiCase { "per monitor, monitor unknown", DpiAwareness::PerMonitorV2, std::nullopt, { 120, 120 } }),
    [](const testing::TestParamInfo<DpiCase>& testCase) { return testing_support::caseName(testCase.param.what); });

TEST_F(Win32BackendTest, TheScreensDpiIsTheOneOfThePixelsGranted)
{
    const ScreenMetrics metrics = backend().screenMetrics();
    // The point (0, 0) belongs to the primary monitor, and the flag yields that monitor even if
    // the point were on none.
    const MonitorDpi primary = dpiOfMonitor(MonitorFromPoint(POINT { 0, 0 }, MONITOR_DEFAULTTOPRIMARY));
    EXPECT_EQ(metrics.dotsPerInchX, primary.x);
    EXPECT_EQ(metrics.dotsPerInchY, primary.y);
    // A process without DPI awareness is given scaled, logical pixels, and in those each monitor
    // has 96 DPI.
    if (grantedDpiAwareness() == DpiAwareness::Unaware) {
        EXPECT_EQ(primary, (MonitorDpi { 96, 96 }));
    }
}

// A dialog dragged to a monitor of another DPI: the system suggests a place and a size scaled for
// it. The dialog goes there at its own size (its content is laid out once); the saver and its
// covers, sized to their monitors, do not move.
TEST_F(Win32BackendTest, ADialogGoesWhereADpiChangeSuggestsAtItsOwnSize)
{
    const WindowHandle saver = show(WindowKind::FullScreen, {});
    const WindowHandle dialog = show(WindowKind::Dialog, { 40, 40, 200, 100 });
    settle();
    RECT suggested { 300, 200, 700, 400 }; // twice the size: 192 dpi
    // SendMessage returns only after the window procedure has handled the message, so the windows'
    // places can be read right afterwards without settling.
    for (const WindowHandle window : { saver, dialog })
        SendMessageW(hwndOf(window), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
    RECT place {};
    ASSERT_TRUE(GetWindowRect(hwndOf(dialog), &place));
    EXPECT_EQ(place.left, 300);
    EXPECT_EQ(place.top, 200);
    // The suggestion is 400 by 200, but the dialog keeps the 200 by 100 it was created with and
    // takes over only the corner.
    EXPECT_EQ(place.right - place.left, 200);
    EXPECT_EQ(place.bottom - place.top, 100);
    ASSERT_TRUE(GetWindowRect(hwndOf(saver), &place));
    EXPECT_EQ(place.left, 0);
    EXPECT_EQ(place.top, 0);
    EXPECT_EQ(place.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(place.bottom, GetSystemMetrics(SM_CYSCREEN));
}

// Frames ask for the screen's metrics many times (every twips conversion); the system is asked
// once, and again only when it says the display changed.
TEST_F(Win32BackendTest, TheDisplayIsReadOncePerChangeNeverPerFrame)
{
    const WindowHandle window = show(WindowKind::FullScreen, {});
    auto store = backend().createBackingStore(window, backend().screenMetrics().pixels, 0xFF000000u);
    settle();
    // Counted after settling, because showing a window may itself bring display messages. From
    // here on the number must stand still.
    const int reads = backend().displayReads();
    // Each round does what a frame does: draw, flush, ask for the metrics several times, list the
    // monitors, wait for the refresh and serve the messages.
    for (int frame = 0; frame < 10; ++frame) {
        const Rect moved { 10 * frame, 5 * frame, 213, 307 };
        store->pixels().fillRect(moved, 0xFFFF0000u);
        store->flush({ &moved, 1 });
        for (int conversion = 0; conversion < 8; ++conversion)
            backend().screenMetrics();
        backend().monitors();
        backend().waitForRefresh(backend().now() + std::chrono::milliseconds(16));
        while (backend().pollEvent()) { }
    }
    EXPECT_EQ(backend().displayReads(), reads);
}

struct DisplayMessageCase {
    const char* what;
    UINT message;
    WPARAM wParam;
    int reads; // of the display, after the message reached two windows
};

// The fixture is already a gtest Test, so the parameter comes in through WithParamInterface.
// TestWithParam would bring in a second Test base.
class Win32DisplayMessage : public Win32BackendTest, public testing::WithParamInterface<DisplayMessageCase> { };

TEST_P(Win32DisplayMessage, ReadsTheDisplayAgainOnceWhateverTheWindowsThatHeardIt)
{
    const DisplayMessageCase& c = GetParam();
    const WindowHandle saver = show(WindowKind::FullScreen, {});
    const WindowHandle cover = show(WindowKind::Cover, { 0, 0, 64, 64 });
    settle();
    // The test looks at the difference from here, since the counter runs on through the whole
    // suite.
    const int reads = backend().displayReads();
    // As the system sends it: to every top-level window. WM_DPICHANGED carries the suggested
    // rectangle; nothing here changes, so the runtime hears of nothing.
    RECT suggested { 0, 0, 64, 64 };
    const LPARAM lParam = c.message == WM_DPICHANGED ? reinterpret_cast<LPARAM>(&suggested) : 0;
    for (const WindowHandle window : { saver, cover })
        SendMessageW(hwndOf(window), c.message, c.wParam, lParam);
    bool changed = false;
    // Time for the backend to act on the messages before the events are searched.
    backend().waitForEvents(backend().now() + std::chrono::milliseconds(50));
    while (auto event = backend().pollEvent())
        changed |= std::holds_alternative<DisplayChangedEvent>(*event);
    // Two windows heard the message. A backend that read the display for each of them would come
    // to 2 here.
    EXPECT_EQ(backend().displayReads() - reads, c.reads);
    EXPECT_FALSE(changed) << "the same display was reported as changed";
}

// WM_SETTINGCHANGE comes for many settings and wParam says which one. The work area and the window
// metrics call for a new reading, the wallpaper does not.
INSTANTIATE_TEST_SUITE_P(Cases, Win32DisplayMessage,
    testing::Values(DisplayMessageCase { "display mode", WM_DISPLAYCHANGE, 32, 1 },
        DisplayMessageCase { "dpi", WM_DPICHANGED, MAKEWPARAM(96, 96), 1 },
        DisplayMessageCase { "work area", WM_SETTINGCHANGE, SPI_SETWORKAREA, 1 },
        DisplayMessageCase { "window metrics", WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 1 },
        DisplayMessageCase { "wallpaper, no display change", WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0 }),
    [](const testing::TestParamInfo<DisplayMessageCase>& testCase) { return testing_support::caseName(testCase.param.what); });

struct MessageCase {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    Event expected;
};

class Win32MessageMapping : public Win32BackendTest, public testing::WithParamInterface<MessageCase> { };

// Compares two events field by field, for the kinds these tests expect. Any other kind ends in
// false even when both are equal, so a new kind of expected event needs its own branch here.
bool sameEvent(const Event& a, const Event& b)
{
    // With equal indexes both hold the same alternative, so the std::get calls on b below cannot
    // throw.
    if (a.index() != b.index())
        return false;
    if (auto* move = std::get_if<MouseMoveEvent>(&a)) {
        const auto& other = std::get<MouseMoveEvent>(b);
        return move->window == other.window && move->position == other.position && move->buttons == other.buttons;
    }
    if (auto* button = std::get_if<MouseButtonEvent>(&a)) {
        const auto& other = std::get<MouseButtonEvent>(b);
        return button->window == other.window && button->position == other.position && button->button == other.button
            && button->pressed == other.pressed;
    }
    if (auto* key = std::get_if<KeyEvent>(&a)) {
        const auto& other = std::get<KeyEvent>(b);
        return key->window == other.window && key->keyCode == other.keyCode && key->pressed == other.pressed;
    }
    if (auto* close = std::get_if<CloseRequestEvent>(&a))
        return close->window == std::get<CloseRequestEvent>(b).window;
    return false;
}

// Any number will do: translate is called directly, and the tests only check that the handle comes
// back in the event.
constexpr WindowHandle kWindow = 7;

TEST_P(Win32MessageMapping, TranslatesToTheRuntimesEvent)
{
    const MessageCase& c = GetParam();
    const std::optional<Event> event = backend().translate(kWindow, c.message, c.wParam, c.lParam);
    ASSERT_TRUE(event) << c.what;
    EXPECT_TRUE(sameEvent(*event, c.expected)) << c.what;
}

// Packs a point as mouse messages carry it, x in the low word and y in the high one. The casts
// keep a negative value to its own 16 bits: -5 becomes 0xFFFB, which the backend must read back as
// signed.
LPARAM position(int x, int y)
{
    return LPARAM(MAKELONG(std::uint16_t(x), std::uint16_t(y)));
}

// The expected button of a press comes from the message, while a move takes its set of held
// buttons from wParam. F1 shows that a key code without a name is passed on as it is.
INSTANTIATE_TEST_SUITE_P(Cases, Win32MessageMapping,
    testing::Values(
        MessageCase { "move", WM_MOUSEMOVE, 0, position(640, 480), MouseMoveEvent { kWindow, { 640, 480 }, 0 } },
        MessageCase { "move with the left and right buttons held", WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, position(3, 4),
            MouseMoveEvent { kWindow, { 3, 4 }, kLeftButton | kRightButton } },
        MessageCase { "move left of the window (captured)", WM_MOUSEMOVE, 0, position(-5, 10), MouseMoveEvent { kWindow, { -5, 10 }, 0 } },
        MessageCase { "left press", WM_LBUTTONDOWN, MK_LBUTTON, position(1, 2), MouseButtonEvent { kWindow, { 1, 2 }, kLeftButton, true } },
        MessageCase { "left release", WM_LBUTTONUP, 0, position(1, 2), MouseButtonEvent { kWindow, { 1, 2 }, kLeftButton, false } },
        MessageCase { "right press", WM_RBUTTONDOWN, MK_RBUTTON, position(9, 9), MouseButtonEvent { kWindow, { 9, 9 }, kRightButton, true } },
        MessageCase { "middle press", WM_MBUTTONDOWN, MK_MBUTTON, position(9, 9), MouseButtonEvent { kWindow, { 9, 9 }, kMiddleButton, true } },
        MessageCase { "a letter", WM_KEYDOWN, 'A', 0, KeyEvent { kWindow, 'A', true } },
        MessageCase { "Escape released", WM_KEYUP, VK_ESCAPE, 0, KeyEvent { kWindow, kKeyEscape, false } },
        MessageCase { "Tab", WM_KEYDOWN, VK_TAB, 0, KeyEvent { kWindow, kKeyTab, true } },
        MessageCase { "Space", WM_KEYDOWN, VK_SPACE, 0, KeyEvent { kWindow, kKeySpace, true } },
        MessageCase { "Alt (a system key)", WM_SYSKEYDOWN, VK_MENU, 0, KeyEvent { kWindow, kKeyMenu, true } },
        MessageCase { "F1, a key the runtime has no name for", WM_KEYDOWN, VK_F1, 0, KeyEvent { kWindow, VK_F1, true } },
        MessageCase { "close", WM_CLOSE, 0, 0, CloseRequestEvent { kWindow } }),
    [](const testing::TestParamInfo<MessageCase>& testCase) { return testing_support::caseName(testCase.param.what); });

TEST_F(Win32BackendTest, MessagesOfNoUseToTheProgramTranslateToNothing)
{
    EXPECT_FALSE(backend().translate(kWindow, WM_CHAR, 'a', 0));
    EXPECT_FALSE(backend().translate(kWindow, WM_ACTIVATEAPP, FALSE, 0));
    EXPECT_FALSE(backend().translate(kWindow, WM_MOUSEWHEEL, 0, 0));
}

TEST_F(Win32BackendTest, MessagesToAWindowComeBackAsItsEvents)
{
    const WindowHandle window = show(WindowKind::Dialog, { 40, 40, 200, 100 });
    // The events of the window's appearance are thrown away here, before the two messages are
    // posted.
    settle();
    const HWND hwnd = hwndOf(window);
    ASSERT_NE(hwnd, nullptr);
    PostMessageW(hwnd, WM_KEYDOWN, 'Q', 0);
    PostMessageW(hwnd, WM_MOUSEMOVE, 0, position(12, 34));
    std::vector<Event> events;
    const TimePoint until = backend().now() + std::chrono::seconds(2);
    // Ends as soon as both events are there, or after two seconds, so a lost message fails the
    // size check and does not hang the run.
    while (events.size() < 2 && backend().now() < until) {
        backend().waitForEvents(until);
        // Events of exposure may come at any moment and are left out. The key must still come
        // before the move, in the order they were posted.
        while (auto event = backend().pollEvent())
            if (!std::holds_alternative<ExposeEvent>(*event))
                events.push_back(*event);
    }
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(sameEvent(events[0], KeyEvent { window, 'Q', true }));
    EXPECT_TRUE(sameEvent(events[1], MouseMoveEvent { window, { 12, 34 }, 0 }));
}

TEST_F(Win32BackendTest, WindowsAreOfTheClassTheIdentityNames)
{
    const WindowHandle window = show(WindowKind::Dialog, { 0, 0, 64, 64 });
    wchar_t className[64] = {};
    ASSERT_GT(GetClassNameW(hwndOf(window), className, 64), 0);
    // The class name given by testIdentity, which reached the platform when the suite was set up.
    EXPECT_STREQ(className, L"SomeClass");
}

TEST_F(Win32BackendTest, PaintIsServedFromTheNewestStoreWithoutTheRuntime)
{
    const WindowHandle window = show(WindowKind::Dialog, { 0, 0, 64, 64 });
    // Kept alive to the end of the test on purpose: with both stores present, the window has to
    // choose the newer one. Green on the screen would mean it chose this one.
    auto first = backend().createBackingStore(window, { 64, 64 }, 0xFF00FF00u);
    // The window changes size: its new store is what it shows from now on, while the old one
    // still lives.
    backend().setWindowBounds(window, { 0, 0, 48, 48 });
    auto store = backend().createBackingStore(window, { 48, 48 }, 0xFF0000FFu);
    const Rect whole = store->pixels().rect();
    store->flush({ &whole, 1 });
    settle();
    // The window's pixels are lost, as under a closed message box, and repainted by the
    // window procedure alone: nobody presents again.
    const HWND hwnd = hwndOf(window);
    // Painted over behind the backend's back, so white stays on the screen unless the window
    // repaints itself.
    HDC dc = GetDC(hwnd);
    RECT area { 0, 0, 48, 48 };
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(hwnd, dc);
    // Makes the window paint before the call returns, so the screen can be read at once without
    // serving any messages.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(screenPixel(10, 10), 0xFF0000FFu);
    EXPECT_EQ(screenPixel(47, 47), 0xFF0000FFu);
    // The runtime hears of it all the same.
    bool exposed = false;
    // The events were not drained since settling, so the expose event from the repaint is still
    // waiting here.
    while (auto event = backend().pollEvent())
        exposed |= std::holds_alternative<ExposeEvent>(*event) && std::get<ExposeEvent>(*event).window == window;
    EXPECT_TRUE(exposed);
}

// What the system says of the display and the session, sent to the saver's window as the system
// sends it: nothing is painted meanwhile, input still comes, and painting resumes whole.
struct PauseCase {
    const char* what;
    UINT message;
    // For session messages this is the wParam itself. For the power message it is the display
    // state carried in the structure, and the same holds for resume.
    WPARAM pause;
    WPARAM resume;
};

class Win32PausedPainting : public Win32BackendTest, public testing::WithParamInterface<PauseCase> { };

// The console display's power setting, laid out as the system sends it.
struct DisplayState {
    // Setting, length and data follow one another as in the system's own structure. The window
    // procedure receives a bare pointer to it, so neither the order nor the types may change.
    GUID setting { 0x6fe69556, 0x704a, 0x47a0, { 0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47 } };
    DWORD length = sizeof(DWORD);
    DWORD state = 0;
};

void sendPauseMessage(HWND hwnd, const PauseCase& c, bool pause)
{
    if (c.message == WM_POWERBROADCAST) {
        // May live on the stack, because SendMessage returns only when the window is done with it.
        DisplayState display;
        display.state = DWORD(pause ? c.pause : c.resume);
        SendMessageW(hwnd, WM_POWERBROADCAST, 0x8013 /* a power setting changed */, reinterpret_cast<LPARAM>(&display));
        return;
    }
    SendMessageW(hwnd, c.message, pause ? c.pause : c.resume, 0);
}

TEST_P(Win32PausedPainting, NothingIsPaintedUntilItResumesAndInputStillComes)
{
    const PauseCase& c = GetParam();
    const ScreenMetrics metrics = backend().screenMetrics();
    const WindowHandle window = show(WindowKind::FullScreen, {});
    const HWND hwnd = hwndOf(window);
    auto store = backend().createBackingStore(window, metrics.pixels, 0xFF204060u);
    const Rect whole = store->pixels().rect();
    store->flush({ &whole, 1 });
    // The first picture has to be on the screen before the pause, or there would be nothing to
    // tell a forbidden repaint from.
    settle();

    sendPauseMessage(hwnd, c, true);
    store->pixels().fill(0xFF00FF00u);
    // This flush must not reach the screen, but its content must not be lost either: it is what
    // the window shows on resuming.
    store->flush({ &whole, 1 });
    settle();
    EXPECT_EQ(screenPixel(4, 4), 0xFF204060u) << c.what << ": painted while paused";

    // A frame's wait ends for input (it would wait for ever were messages not served).
    PostMessageW(hwnd, WM_KEYDOWN, 'Q', 0);
    backend().waitForRefresh(backend().now() + std::chrono::milliseconds(16));
    bool keyCame = false;
    while (auto event = backend().pollEvent())
        keyCame |= sameEvent(*event, KeyEvent { window, 'Q', true });
    EXPECT_TRUE(keyCame) << c.what;

    sendPauseMessage(hwnd, c, false);
    settle();
    // Nothing was flushed after the resume, so the green can only come from the backend repainting
    // by itself.
    EXPECT_EQ(screenPixel(4, 4), 0xFF00FF00u) << c.what << ": not repainted on resuming";
}

// The two numbers are those that pause and those that resume. For the display they are its state,
// for the sessions the reason the system gives with the message.
INSTANTIATE_TEST_SUITE_P(Cases, Win32PausedPainting,
    testing::Values(PauseCase { "the display off, then on", WM_POWERBROADCAST, 0, 1 },
        PauseCase { "the session locked, then unlocked", WM_WTSSESSION_CHANGE, 7, 8 },
        PauseCase { "the remote session disconnected, then connected", WM_WTSSESSION_CHANGE, 4, 3 },
        PauseCase { "the console disconnected, then connected", WM_WTSSESSION_CHANGE, 2, 1 }),
    [](const testing::TestParamInfo<PauseCase>& testCase) { return testing_support::caseName(testCase.param.what); });

TEST_F(Win32BackendTest, TheSaverEndsWhenItLosesTheForegroundAndADialogDoesNot)
{
    const WindowHandle saver = show(WindowKind::FullScreen, {});
    const WindowHandle dialog = show(WindowKind::Dialog, { 40, 40, 200, 100 });
    settle();
    // Both windows get the same message, with FALSE for being deactivated. Only the saver may turn
    // it into an event of its end.
    SendMessageW(hwndOf(dialog), WM_ACTIVATEAPP, FALSE, 0);
    SendMessageW(hwndOf(saver), WM_ACTIVATEAPP, FALSE, 0);
    std::vector<WindowHandle> ended;
    while (auto event = backend().pollEvent())
        if (const auto* destroyed = std::get_if<WindowDestroyedEvent>(&*event))
            ended.push_back(destroyed->window);
    EXPECT_EQ(ended, std::vector<WindowHandle> { saver });
}

// The windows a dialog may be owned by: another program's (this test executable started again,
// holding a window of its own) and nothing else.
constexpr const char* kHoldWindowArgument = "--hold-window";

TEST_F(Win32BackendTest, OnlyAnotherProgramsLiveTopLevelWindowMayOwnTheDialog)
{
    char path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
    // Lets the child inherit the event. An inherited handle has the same value in the child, so it
    // can be passed as a plain number on the command line.
    SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
    HANDLE ready = CreateEventA(&inherit, TRUE, FALSE, nullptr);
    std::string commandLine = std::string("\"") + path + "\" " + kHoldWindowArgument + " "
        + std::to_string(reinterpret_cast<std::uintptr_t>(ready));
    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child {};
    // Inheritance has to be switched on here as well, by the fifth argument, or the number would
    // mean nothing in the child.
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child));
    // The child sets the event once its window exists, so the search below cannot come too early.
    // After 20 seconds the test gives up.
    ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
    const HWND others = FindWindowA("OndessaHeldWindow", nullptr);

    const HWND own = hwndOf(show(WindowKind::Dialog, { 40, 40, 200, 100 }));
    const HWND child_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, own, nullptr, nullptr, nullptr);
    const HWND stale = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Leaves a handle that was valid a moment ago but names no window any more.
    DestroyWindow(stale);
    // Only the first entry may own a dialog. Each of the others fails for a different reason, so
    // that a missing check shows up under its own name.
    const struct {
        const char* what;
        HWND window;
        bool owns;
    } cases[] = {
        { "another program's window", others, true },
        { "none", nullptr, false },
        { "one of ours", own, false },
        { "a child window", child_, false },
        { "a destroyed window", stale, false },
        { "garbage", reinterpret_cast<HWND>(std::uintptr_t(0x7FFF1235)), false },
        { "the desktop", GetDesktopWindow(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isAnotherProgramsWindow(c.window), c.owns) << c.what;

    TerminateProcess(child.hProcess, 0);
    // TerminateProcess returns before the process is gone. Its window disappears with it, so the
    // last check must wait for the end.
    WaitForSingleObject(child.hProcess, 20000);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    CloseHandle(ready);
    DestroyWindow(child_);
    EXPECT_FALSE(isAnotherProgramsWindow(others)) << "the program has ended";
}

// The child's side of the test above: creates a window, reports through the event, then serves
// messages until the parent ends the process. The window is never shown, so being visible is not
// needed to own a dialog.
int holdWindow(const char* readyHandle)
{
    WNDCLASSA windowClass {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "OndessaHeldWindow";
    RegisterClassA(&windowClass);
    CreateWindowExA(0, "OndessaHeldWindow", "Held", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
        windowClass.hInstance, nullptr);
    // Only after the window was created, since the parent looks for it as soon as this is set.
    SetEvent(reinterpret_cast<HANDLE>(std::uintptr_t(std::stoull(readyHandle))));
    MSG message {};
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    return 0;
}

// The registry as the program reads it: the dial-up flag in each shape it may have, written
// with the system's own reg tool.
struct RegistryCase {
    const char* what;
    // Type and data for reg add, appended after the value's name.
    const char* addArguments; // after the key; empty: the value is absent
    // Tells a missing key from a key without the value. Cases that write a value set this too.
    bool keyPresent;
    forms::VbBoolean connected;
};

class Win32RegistryRead : public Win32BackendTest, public testing::WithParamInterface<RegistryCase> { };

constexpr const char* kRemoteAccessKey = "HKLM\\System\\CurrentControlSet\\Services\\RemoteAccess";

// Runs the system's reg tool and returns its exit status.
DWORD runReg(const std::string& arguments)
{
    // CreateProcess needs a command line it may write to, hence a string of its own and not a
    // constant.
    std::string commandLine = "reg.exe " + arguments;
    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
            &startup, &process))
        return DWORD(-1);
    WaitForSingleObject(process.hProcess, 30000);
    // Stays at -1 if the exit code cannot be read. A tool still running after 30 seconds reports a
    // code other than 0, so callers that expect 0 see a failure there too.
    DWORD status = DWORD(-1);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

TEST_P(Win32RegistryRead, IsConnectedReadsTheRealRegistry)
{
    const RegistryCase& c = GetParam();
    // The status is ignored because the key may not exist. Every case starts without it, so no
    // value is left over from the case before.
    runReg(std::string("delete \"") + kRemoteAccessKey + "\" /f");
    if (c.keyPresent) {
        ASSERT_EQ(runReg(std::string("add \"") + kRemoteAccessKey + "\" /f"), 0u) << c.what;
    }
    // An empty string means the value is to stay absent, so nothing is written.
    if (*c.addArguments) {
        ASSERT_EQ(runReg(std::string("add \"") + kRemoteAccessKey + "\" /v \"Remote Connection\" " + c.addArguments + " /f"), 0u)
            << c.what;
    }

    forms::Runtime runtime(backend(), services(), testing_support::testIdentity(), "");
    EXPECT_EQ(modInternetConnection::IsConnected(), c.connected) << c.what;
    runReg(std::string("delete \"") + kRemoteAccessKey + "\" /f");
}

// The flag may be a DWORD or binary data. One byte and four bytes are both understood, while eight
// bytes count as not connected even though they are not zero.
INSTANTIATE_TEST_SUITE_P(Cases, Win32RegistryRead,
    testing::Values(RegistryCase { "a DWORD 1", "/t REG_DWORD /d 1", true, forms::True },
        RegistryCase { "a DWORD 0", "/t REG_DWORD /d 0", true, forms::False },
        RegistryCase { "the four bytes 01 00 00 00", "/t REG_BINARY /d 01000000", true, forms::True },
        RegistryCase { "the one byte 01", "/t REG_BINARY /d 01", true, forms::True },
        RegistryCase { "eight bytes, non-zero", "/t REG_BINARY /d 0100000000000000", true, forms::False },
        RegistryCase { "the value absent", "", true, forms::False },
        RegistryCase { "the key absent", "", false, forms::False }),
    [](const testing::TestParamInfo<RegistryCase>& testCase) { return testing_support::caseName(testCase.param.what); });

// The mutex across processes: this test executable started again holds it in a child.
constexpr const char* kTestMutexName = "Local\\Ondessa.vantor1.Test";
// Looked for in main before the tests start. It must match there, or the child would run the whole
// test program instead of holding the name.
constexpr const char* kHoldArgument = "--hold-instance";

TEST(Win32InstanceMutexTest, AnotherProcessHoldingTheNameCountsUntilItDies)
{
    char path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
    // The process id keeps two test runs at the same time from meeting each other's mutex.
    const std::string name = std::string(kTestMutexName) + "." + std::to_string(GetCurrentProcessId());
    std::string commandLine = std::string("\"") + path + "\" " + kHoldArgument + " " + name;
    // The child tells it holds the name through an inherited event.
    SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
    HANDLE ready = CreateEventA(&inherit, TRUE, FALSE, nullptr);
    commandLine += " " + std::to_string(reinterpret_cast<std::uintptr_t>(ready));
    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child {};
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child));
    // From here on the child holds the name. Without the wait this process might claim it first.
    ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);

    {
        // claim() answers true when somebody else already holds the name. The block ends this
        // object before the child is killed, so that its own handle cannot keep the name in use.
        Win32InstanceMutex second(name.c_str());
        EXPECT_TRUE(second.claim()) << "the child runs";
        EXPECT_TRUE(second.claim()) << "asked again, the same answer";
    }
    // Killed, as by a crash: the system lets go of its handle.
    TerminateProcess(child.hProcess, 3);
    // The name becomes free when the process has really ended, which TerminateProcess does not
    // wait for.
    WaitForSingleObject(child.hProcess, 20000);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    CloseHandle(ready);
    Win32InstanceMutex after(name.c_str());
    EXPECT_FALSE(after.claim()) << "nobody else runs";
    // A second object in the same process is turned away as well, since "after" still holds the
    // name.
    Win32InstanceMutex third(name.c_str());
    EXPECT_TRUE(third.claim()) << "this process holds it now";
}

// The child's side: claims the name, reports it and sleeps until it is killed. The mutex must stay
// a local of this function, as it has to live for as long as the process does.
int holdInstance(const char* name, const char* readyHandle)
{
    Win32InstanceMutex mutex(name);
    // Somebody else has the name. The event is never set in that case, so the parent's wait runs
    // out and its test fails.
    if (mutex.claim())
        return 2;
    SetEvent(reinterpret_cast<HANDLE>(std::uintptr_t(std::stoull(readyHandle))));
    Sleep(INFINITE);
    return 0;
}

struct CommandLineCase {
    const char* what;
    const char* commandLine;
    // What is left after the program's name and the blanks behind it, with quotes kept.
    const char* arguments;
};

class Win32CommandLineTest : public testing::TestWithParam<CommandLineCase> { };

TEST_P(Win32CommandLineTest, ArgumentsArriveAsTyped)
{
    EXPECT_EQ(argumentsOf(GetParam().commandLine), GetParam().arguments) << GetParam().what;
}

// A quoted program name may contain blanks, so "Program Files" does not end it. With the closing
// quote missing, the whole line counts as the name and no arguments remain. Tabs count as blanks
// between name and arguments.
INSTANTIATE_TEST_SUITE_P(Cases, Win32CommandLineTest,
    testing::Values(CommandLineCase { "the saver", "\"C:\\Windows\\System32\\vantor1.scr\" /s", "/s" },
        CommandLineCase { "the settings button", "C:\\WINDOWS\\System32\\vantor1.scr /c:1234", "/c:1234" },
        CommandLineCase { "the preview", "\"C:\\Program Files\\v\\vantor1.scr\" /p 1234", "/p 1234" },
        CommandLineCase { "the password", "vantor1.scr /a 1234", "/a 1234" },
        CommandLineCase { "nothing", "\"vantor1.scr\"", "" },
        CommandLineCase { "a quoted argument stays quoted", "vantor1.scr \"/S\"", "\"/S\"" },
        CommandLineCase { "blanks before the arguments", "vantor1.scr \t  /S", "/S" },
        CommandLineCase { "a name with a quote left open", "\"C:\\vantor1.scr /s", "" },
        CommandLineCase { "an empty line", "", "" }),
    [](const testing::TestParamInfo<CommandLineCase>& testCase) { return testing_support::caseName(testCase.param.what); });

// Checks how the handle of the settings window is read from the arguments, with 0 for "no window".
// The C may be of either case and blanks may follow the digits, but a blank before or between
// them, a sign or a letter spoils it. The largest 64-bit number still passes, and one more gives 0
// instead of wrapping round.
TEST(Win32SettingsWindowTest, OnlyCColonAndDecimalDigitsNameAWindow)
{
    const struct {
        const char* arguments;
        std::uintptr_t window;
    } cases[] = {
        { "/c:1234", 1234 },
        { "/C:66000", 66000 },
        { "/c:1234  ", 1234 },
        { "/c:18446744073709551615", 18446744073709551615u },
        { "/c:18446744073709551616", 0 }, // beyond any handle
        { "/c", 0 },
        { "/c:", 0 },
        { "/c:0", 0 },
        { "/c:12ab", 0 },
        { "/c: 12", 0 },
        { "/c:-5", 0 },
        { "/c:0x1F", 0 },
        { "/c:12 34", 0 },
        { "/p 1234", 0 },
        { "/s", 0 },
        { "", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(settingsWindowOf(c.arguments), c.window) << c.arguments;
}

} // namespace
} // namespace ondessa::platform::win32

// Runs the tests, or plays the child for those that need a second process. The child's arguments
// are examined before gtest sees the command line.
int main(int argc, char** argv)
{
    // Four with the program itself: the switch, the mutex name and the event's handle. The window
    // child gets no name and so has three.
    if (argc == 4 && std::strcmp(argv[1], ondessa::platform::win32::kHoldArgument) == 0)
        return ondessa::platform::win32::holdInstance(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], ondessa::platform::win32::kHoldWindowArgument) == 0)
        return ondessa::platform::win32::holdWindow(argv[2]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
