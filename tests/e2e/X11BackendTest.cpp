// The X11 backend against a private Xvfb, observed from outside through XTestDriver.

// GoogleTest before Xlib: Xlib's macros (None, Bool, ...) would break its templates.
#include <gtest/gtest.h>

#include "platform/backends/x11/X11BackingStore.h"
#include "platform/backends/x11/X11WindowSystem.h"
#include "platform/backends/x11/X11KeyMap.h"
#include "tests/e2e/XTestDriver.h"
#include "tests/e2e/XvfbServer.h"
#include "tests/e2e/program/TestDesktop.h"
#include "tests/support/TestIdentity.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <thread>

namespace {

using namespace ondessa;
using namespace ondessa::platform;
using ondessa::e2e::TestDesktop;
using ondessa::e2e::XTestDriver;
using ondessa::e2e::XvfbServer;
using x11::X11WindowSystem;

// A ceiling, not a delay: the waits return once their condition holds, so only a failing one
// spends the full five seconds.
constexpr std::chrono::milliseconds kPatience(5000);

// One Xvfb serves the whole suite, while each test gets a fresh backend and a driver on a
// connection of its own. What the driver sees has therefore gone through the server and does not
// depend on the backend's own bookkeeping. What a test leaves on the server, such as root window
// properties, is still there for the next one.
class X11BackendTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto started = XvfbServer::start({ 1024, 768, 24 });
        ASSERT_TRUE(started) << started.error().message;
        s_server = new XvfbServer(std::move(started).value());
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        // X11PresentTest inherits this static pointer and runs as a suite of its own, so it must
        // not find the address of a server that is already deleted.
        s_server = nullptr;
    }

    void SetUp() override
    {
        // display() dereferences the server, so a test must stop here if the suite could not start
        // one.
        ASSERT_NE(s_server, nullptr);
        auto opened = X11WindowSystem::open(display().c_str(), testing_support::testIdentity());
        ASSERT_TRUE(opened) << opened.error().message;
        m_backend = std::move(opened).value();
        auto connected = XTestDriver::connect(display());
        ASSERT_TRUE(connected) << connected.error().message;
        m_driver.emplace(std::move(connected).value());
    }

    static const std::string& display() { return s_server->displayName(); }
    X11WindowSystem& backend() { return *m_backend; }
    XTestDriver& driver() { return *m_driver; }

    // Creates and shows the window, fills a store with `colour` and flushes all of it, then
    // returns only when the driver has seen the window or patience has run out. The store stays in
    // m_store, so that a test can draw again through store().
    WindowHandle showFullScreen(graphics::Pixel colour)
    {
        const WindowHandle window = backend().createWindow({ WindowKind::FullScreen, { 0, 0, 1024, 768 }, "Saver" });
        backend().showWindow(window);
        m_store = backend().createBackingStore(window, { 1024, 768 }, colour);
        const graphics::Rect all = m_store->pixels().rect();
        m_store->flush({ &all, 1 });
        // The driver looks through another connection, and the order of requests is kept only
        // within one, so the backend's have to be through before the driver asks.
        backend().synchronize();
        EXPECT_TRUE(driver().waitForFullScreen(kPatience));
        return window;
    }
    WindowBackingStore& store() { return *m_store; }

    // Pumps the backend until `wanted` accepts an event; all events seen on the way are kept.
    std::optional<Event> waitForEvent(const std::function<bool(const Event&)>& wanted)
    {
        // Events are taken from the backend in order, and those that `wanted` refuses are gone for
        // later calls: m_seen keeps them, but nothing searches it here. Successive waits must
        // therefore follow the order in which the events arrive. An empty result means that the
        // deadline passed.
        const TimePoint giveUp = backend().now() + kPatience;
        while (backend().now() < giveUp) {
            while (std::optional<Event> event = backend().pollEvent()) {
                m_seen.push_back(*event);
                if (wanted(*event))
                    return event;
            }
            // Sleeping in slices of 50 ms brings the loop back to its deadline even when no event
            // ever comes.
            backend().waitForEvents(backend().now() + std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

    static XvfbServer* s_server;
    // A test that resets the backend early must not have called showFullScreen before, because the
    // store would then outlive it.
    std::unique_ptr<X11WindowSystem> m_backend;
    std::unique_ptr<WindowBackingStore> m_store; // the full-screen window's; goes before the backend
    std::optional<XTestDriver> m_driver;
    std::vector<Event> m_seen;
};

XvfbServer* X11BackendTest::s_server = nullptr;

TEST_F(X11BackendTest, MetricsAreTheScreenAndDotsPerInchFollowXftDpi)
{
    ScreenMetrics metrics = backend().screenMetrics();
    EXPECT_EQ(metrics.pixels, (graphics::Size { 1024, 768 }));
    EXPECT_EQ(metrics.dotsPerInchX, 96.0f);
    EXPECT_EQ(metrics.dotsPerInchY, 96.0f);

    // The wanted entry stands on the second line, so finding it takes more than a look at the
    // start of the text. The property is set before the second backend opens, because that one has
    // to pick it up.
    driver().setResources("Xft.antialias: 1\nXft.dpi: 120\n");
    auto reopened = X11WindowSystem::open(display().c_str(), testing_support::testIdentity());
    // Cleared before the assertion, which would leave the test on failure and hand 120 dots per
    // inch to the tests that follow on the same server.
    driver().setResources("");
    ASSERT_TRUE(reopened);
    metrics = reopened.value()->screenMetrics();
    EXPECT_EQ(metrics.dotsPerInchX, 120.0f);
    EXPECT_EQ(metrics.dotsPerInchY, 120.0f);
}

// The identity the backend was opened with names its windows' class and its instance guard's
// selections, and the guard counts instances per display until their connections close.
TEST_F(X11BackendTest, TheIdentityNamesTheWindowClassAndTheInstanceSelections)
{
    // The window is never shown: the class hint is a property of the window and has to be there
    // without mapping it.
    const WindowHandle window = backend().createWindow({ WindowKind::Dialog, { 0, 0, 100, 100 }, "Named" });
    backend().synchronize();
    // A plain Xlib connection of the test's own, so that the hint and the selection owner are read
    // from the server and not from the backend.
    Display* observer = XOpenDisplay(display().c_str());
    ASSERT_NE(observer, nullptr);
    XClassHint hint {};
    ASSERT_TRUE(XGetClassHint(observer, backend().nativeWindow(window), &hint));
    EXPECT_STREQ(hint.res_name, "someprogram");
    EXPECT_STREQ(hint.res_class, "SomeClass");
    // XGetClassHint allocates the two strings separately, and each has to be freed by the caller.
    XFree(hint.res_name);
    XFree(hint.res_class);

    // claim() answers whether another instance was there already, so the first caller gets false
    // and the second, below, true.
    EXPECT_FALSE(backend().instanceGuard().claim()) << "nobody else runs";
    // With False the atom is created if it does not exist, so a wrong name shows up as a selection
    // without an owner, which is 0, in the next check.
    const Atom firstSlot = XInternAtom(observer, "_SOME_TEST_INSTANCE_0", False);
    EXPECT_NE(XGetSelectionOwner(observer, firstSlot), 0u) << "the identity's instance name, upper case, '_' for the rest";
    {
        // The inner scope closes the second connection before the first is reset, so that the
        // third claim meets neither of them.
        auto second = X11WindowSystem::open(display().c_str(), testing_support::testIdentity());
        ASSERT_TRUE(second);
        EXPECT_TRUE(second.value()->instanceGuard().claim()) << "the first one runs";
    }
    // There is no explicit release: the server drops a client's selections when its connection
    // ends, and the guard relies on that.
    m_backend.reset();
    auto third = X11WindowSystem::open(display().c_str(), testing_support::testIdentity());
    ASSERT_TRUE(third);
    EXPECT_FALSE(third.value()->instanceGuard().claim()) << "both earlier ones closed their connections";
    XCloseDisplay(observer);
}

TEST_F(X11BackendTest, AMissingDisplayIsAClearError)
{
    // The test counts on no server running under this display number. The message has to carry
    // both the program name from the identity and the display that was asked for.
    auto opened = X11WindowSystem::open(":987", testing_support::testIdentity());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message, "someprogram: cannot open display ':987'");
}

// Both ways pixels reach the server: shared memory, and XPutImage as for a remote display.
class X11PresentTest : public X11BackendTest, public ::testing::WithParamInterface<bool> { };

// The store and the window are made to differ on purpose: the store is filled completely, but only
// some rectangles are flushed. Pixels just inside and just outside those rectangles then tell
// whether too much or too little was sent.
TEST_P(X11PresentTest, PresentsOnlyTheDirtyRectangles)
{
    // The true case also demands that shared memory is really in use, or a quiet fall back to
    // plain requests would test the same path twice.
    if (!GetParam())
        backend().disableSharedMemory();
    else
        ASSERT_TRUE(backend().usesSharedMemory());
    showFullScreen(0xFF123456u); // the whole window: plain requests, with or without a band
    // The driver reports red, green and blue only, so the store's leading 0xFF for opaque is
    // absent from the expected values.
    EXPECT_EQ(driver().pixel(0, 0).value(), 0x123456u);
    EXPECT_EQ(driver().pixel(1023, 767).value(), 0x123456u);

    // Change the whole store but flush only a 213x307 rectangle.
    store().pixels().fill(0xFFABCDEFu);
    // The first rectangle covers columns 100 to 312 and rows 200 to 506, so (312,506) is its last
    // pixel and column 313 and row 507 lie outside. The second would reach column 1049 and row
    // 789, but the window ends at (1023,767).
    const graphics::Rect dirty[] = { { 100, 200, 213, 307 }, { 1000, 740, 50, 50 } };
    store().flush(dirty);
    backend().synchronize();
    EXPECT_EQ(driver().pixel(100, 200).value(), 0xABCDEFu);
    EXPECT_EQ(driver().pixel(312, 506).value(), 0xABCDEFu);
    EXPECT_EQ(driver().pixel(1023, 767).value(), 0xABCDEFu); // the clipped second rectangle
    // These three touch the first rectangle from the left, the right and below. The store already
    // holds the new colour there, so the old one on the screen proves that they were not sent.
    EXPECT_EQ(driver().pixel(99, 200).value(), 0x123456u);
    EXPECT_EQ(driver().pixel(313, 200).value(), 0x123456u);
    EXPECT_EQ(driver().pixel(100, 507).value(), 0x123456u);

    // Again, so the shared image is reused once the server is done with it.
    store().pixels().fill(0xFF00FF00u);
    const graphics::Rect again { 100, 200, 213, 307 };
    store().flush({ &again, 1 });
    // Reading the new colour proves that the second flush sent fresh pixels and not what the image
    // held from the first.
    backend().synchronize();
    EXPECT_EQ(driver().pixel(200, 300).value(), 0x00FF00u);
}

INSTANTIATE_TEST_SUITE_P(SharedAndPlain, X11PresentTest, ::testing::Values(true, false),
    [](const auto& instance) { return instance.param ? "SharedMemory" : "PutImage"; });

TEST_F(X11BackendTest, ACopyKeptInTheServerReadsBackExactlyUntilTheConnectionCloses)
{
    graphics::Surface pixels(700, 500); // several request bands high
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            pixels.setPixel(x, y, graphics::makePixel(std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y)));
    // keepCopy returns a callable that fetches the pixels when it is called. For an empty surface
    // it returns a null one, which is why the result is tested before use.
    const auto kept = backend().keepCopy(pixels);
    ASSERT_TRUE(kept);
    const graphics::Surface original = pixels;
    // Overwriting the source makes sure that the copy does not merely refer to the caller's
    // pixels; `original` holds what has to come back.
    pixels.fill(0xFF000000u);
    EXPECT_EQ(kept(), original);
    EXPECT_TRUE(backend().keepCopy(graphics::Surface()) == nullptr) << "nothing to keep";

    // `kept` outlives the backend here, so the callable has to cope with a closed connection and
    // answer with an empty surface.
    m_backend.reset();
    EXPECT_TRUE(kept().isEmpty()) << "gone with the connection, and nothing crashes";
}

TEST_F(X11BackendTest, FullScreenGrabsInputOnlyWhileShown)
{
    const WindowHandle window = showFullScreen(0xFF000000u);
    EXPECT_TRUE(driver().keyboardGrabbed());
    EXPECT_TRUE(driver().pointerGrabbed());
    backend().hideWindow(window);
    // An empty name asks the driver for the absence of any full-screen window, without regard to
    // titles.
    EXPECT_TRUE(driver().waitForWindowGone("", kPatience));
    EXPECT_FALSE(driver().keyboardGrabbed());
    EXPECT_FALSE(driver().pointerGrabbed());
    backend().showWindow(window);
    // There is no wait between showing and asking, so the grab has to be in place when showWindow
    // returns.
    EXPECT_TRUE(driver().keyboardGrabbed());
    // The window is still shown at this point, so destroying it must give up the grab just as
    // hiding does.
    backend().destroyWindow(window);
    EXPECT_FALSE(driver().keyboardGrabbed());
}

// A grab belongs to one client at a time, so the backend's first attempt can fail while a menu or
// another program holds the keyboard. The test holds it from a second connection for about 300 ms
// and expects the backend to have both grabs in the end.
TEST_F(X11BackendTest, FullScreenWaitsForAnotherClientsGrabToEnd)
{
    Display* other = XOpenDisplay(display().c_str());
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
    // The server must have taken the grab before the window is shown, or there would be nothing to
    // wait for.
    XSync(other, False);
    // The release has to come while the main thread is busy in showFullScreen, so it needs a
    // thread of its own.
    std::thread releaser([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        XUngrabKeyboard(other, CurrentTime);
        XSync(other, False);
    });
    showFullScreen(0xFF000000u);
    // The thread uses `other` until it ends, so the connection may be closed only after the join.
    // With that client gone, a grab seen below can no longer be its own.
    releaser.join();
    XCloseDisplay(other);
    EXPECT_TRUE(driver().keyboardGrabbed());
    EXPECT_TRUE(driver().pointerGrabbed());
}

TEST_F(X11BackendTest, DialogOpensExactlyAtItsPlace)
{
    const WindowHandle window = backend().createWindow({ WindowKind::Dialog, { 151, 187, 334, 133 }, "Settings" });
    backend().showWindow(window);
    // Held in a local variable and not in m_store, because the size changes below and the window
    // then needs another store.
    auto pixels = backend().createBackingStore(window, { 334, 133 }, 0xFF808000u);
    const graphics::Rect all { 0, 0, 334, 133 };
    pixels->flush({ &all, 1 });
    backend().synchronize();
    auto found = driver().waitForWindow("Settings", kPatience);
    ASSERT_TRUE(found) << found.error().message;
    EXPECT_EQ(found.value().x, 151);
    EXPECT_EQ(found.value().y, 187);
    EXPECT_EQ(found.value().width, 334);
    EXPECT_EQ(found.value().height, 133);
    // Override-redirect is what the driver recognises full-screen windows by; a dialog must not
    // set it, so that a window manager can still handle it.
    EXPECT_FALSE(found.value().overrideRedirect);
    EXPECT_EQ(driver().pixel(151, 187).value(), 0x808000u);
    // The last pixel of the dialog: 151 + 334 - 1 = 484 and 187 + 133 - 1 = 319.
    EXPECT_EQ(driver().pixel(484, 319).value(), 0x808000u);

    // A window of a new size, a store of the new size; rectangles past it are clipped.
    backend().setWindowBounds(window, { 20, 30, 100, 50 });
    pixels = backend().createBackingStore(window, { 100, 50 }, 0xFF808000u);
    // `all` still has the old 334x133, which is larger than the new store on both axes and so
    // exercises the clipping.
    pixels->flush({ &all, 1 });
    backend().synchronize();
    EXPECT_EQ(driver().pixel(20, 30).value(), 0x808000u);
    // Again the last pixel, now 20 + 100 - 1 = 119 and 30 + 50 - 1 = 79.
    EXPECT_EQ(driver().pixel(119, 79).value(), 0x808000u);

    backend().hideWindow(window);
    EXPECT_TRUE(driver().waitForWindowGone("Settings", kPatience));
}

TEST_F(X11BackendTest, MessageBoxCarriesItsUtf8Title)
{
    // The driver compares the bytes of the window's name property with those of this string. The
    // en dash does not exist in Latin-1, so a title converted to that encoding could not match.
    const WindowHandle window = backend().createWindow({ WindowKind::MessageDialog, { 300, 300, 200, 100 }, "Fehler – ü" });
    backend().showWindow(window);
    EXPECT_TRUE(driver().waitForWindow("Fehler – ü", kPatience));
}

TEST_F(X11BackendTest, PointerInputArrivesInWindowCoordinates)
{
    const WindowHandle window = backend().createWindow({ WindowKind::Dialog, { 100, 50, 400, 300 }, "Pointer" });
    backend().showWindow(window);
    ASSERT_TRUE(driver().waitForWindow("Pointer", kPatience));

    driver().moveTo(130, 90);
    auto move = waitForEvent([](const Event& e) { return std::holds_alternative<MouseMoveEvent>(e); });
    ASSERT_TRUE(move);
    EXPECT_EQ(std::get<MouseMoveEvent>(*move).window, window);
    // The screen position less the window's origin: 130 - 100 = 30 and 90 - 50 = 40.
    EXPECT_EQ(std::get<MouseMoveEvent>(*move).position, (graphics::Point { 30, 40 }));
    EXPECT_EQ(std::get<MouseMoveEvent>(*move).buttons, 0);

    struct Case {
        int xButton;
        int bit;
    };
    // X numbers the buttons 1 left, 2 middle, 3 right, while the program uses one bit for each, so
    // the right and middle cases would reveal a mapping that merely counts upwards.
    for (const Case c : { Case { 1, kLeftButton }, Case { 3, kRightButton }, Case { 2, kMiddleButton } }) {
        SCOPED_TRACE(c.xButton);
        driver().button(c.xButton, true);
        // Moving while the button is down yields a move event whose button mask must contain it.
        // The press is waited for first because it comes first, and the waits discard what they
        // pass over.
        driver().moveBy(5, 0);
        auto press = waitForEvent([](const Event& e) { return std::holds_alternative<MouseButtonEvent>(e); });
        ASSERT_TRUE(press);
        EXPECT_EQ(std::get<MouseButtonEvent>(*press).button, c.bit);
        EXPECT_TRUE(std::get<MouseButtonEvent>(*press).pressed);
        auto drag = waitForEvent([](const Event& e) { return std::holds_alternative<MouseMoveEvent>(e); });
        ASSERT_TRUE(drag);
        EXPECT_EQ(std::get<MouseMoveEvent>(*drag).buttons, c.bit);
        // Released before the next case, or its bit would also show up in the next drag's mask,
        // which is compared for equality.
        driver().button(c.xButton, false);
        auto release = waitForEvent([](const Event& e) { return std::holds_alternative<MouseButtonEvent>(e); });
        ASSERT_TRUE(release);
        EXPECT_FALSE(std::get<MouseButtonEvent>(*release).pressed);
    }

    // The wheel is not a button the program knows.
    driver().click(4);
    // X delivers the wheel as buttons 4 and 5. The next button event must come from this left
    // click; if the wheel got through, it would be seen first and the check below would fail.
    driver().click(1);
    auto next = waitForEvent([](const Event& e) { return std::holds_alternative<MouseButtonEvent>(e); });
    ASSERT_TRUE(next);
    EXPECT_EQ(std::get<MouseButtonEvent>(*next).button, kLeftButton);
}

TEST_F(X11BackendTest, FullScreenReceivesEveryKeyAndClick)
{
    showFullScreen(0xFF000000u);
    struct Case {
        const char* keys;
        int keyCode;
        int shift;
    };
    // Letters are expected as upper-case codes whether or not shift is held, since the code names
    // the key and the modifier travels separately in `shift`.
    const Case cases[] = {
        { "a", 'A', 0 },
        { "shift+a", 'A', kShiftMask },
        { "7", '7', 0 },
        { "Return", kKeyReturn, 0 },
        { "space", kKeySpace, 0 },
        { "Escape", kKeyEscape, 0 },
        { "Tab", kKeyTab, 0 },
        { "shift+Tab", kKeyTab, kShiftMask },
        { "ctrl+Left", kKeyLeft, kCtrlMask },
        { "Down", kKeyDown, 0 },
        { "F1", 112, 0 },
        { "alt+F4", 115, kAltMask },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(driver().key(c.keys));
        // Matching on the key code passes over the press of the modifier itself, which arrives
        // before the key in cases such as \"shift+a\".
        auto down = waitForEvent([&](const Event& e) {
            const auto* key = std::get_if<KeyEvent>(&e);
            return key && key->pressed && key->keyCode == c.keyCode;
        });
        ASSERT_TRUE(down);
        EXPECT_EQ(std::get<KeyEvent>(*down).shift, c.shift);
        // The release is waited for as well, so that each case proves both halves of a key stroke
        // and leaves at most modifier releases behind.
        auto up = waitForEvent([&](const Event& e) {
            const auto* key = std::get_if<KeyEvent>(&e);
            return key && !key->pressed && key->keyCode == c.keyCode;
        });
        ASSERT_TRUE(up);
    }

    // A modifier reports itself as held when it goes down.
    ASSERT_TRUE(driver().key("shift"));
    // The state in an X key event describes the moment before it, so for the shift key's own press
    // it does not yet include shift. The backend has to add it for the check below to hold.
    auto shiftDown = waitForEvent([](const Event& e) {
        const auto* key = std::get_if<KeyEvent>(&e);
        return key && key->pressed && key->keyCode == kKeyShift;
    });
    ASSERT_TRUE(shiftDown);
    EXPECT_EQ(std::get<KeyEvent>(*shiftDown).shift, kShiftMask);

    driver().moveTo(700, 500);
    driver().click(1);
    auto click = waitForEvent([](const Event& e) { return std::holds_alternative<MouseButtonEvent>(e); });
    ASSERT_TRUE(click);
    // The window starts at (0,0), so screen and window coordinates are the same here.
    EXPECT_EQ(std::get<MouseButtonEvent>(*click).position, (graphics::Point { 700, 500 }));
}

TEST_F(X11BackendTest, ShowingAWindowAsksForItsContent)
{
    const WindowHandle window = backend().createWindow({ WindowKind::Dialog, { 10, 10, 120, 80 }, "Exposed" });
    backend().showWindow(window);
    // Nothing has been drawn yet, so the request to draw must come from showing the window alone.
    // Its area counts from the window's corner, hence (0,0) although the window stands at (10,10).
    auto expose = waitForEvent([](const Event& e) { return std::holds_alternative<ExposeEvent>(e); });
    ASSERT_TRUE(expose);
    EXPECT_EQ(std::get<ExposeEvent>(*expose).window, window);
    EXPECT_EQ(std::get<ExposeEvent>(*expose).area, (graphics::Rect { 0, 0, 120, 80 }));
}

TEST_F(X11BackendTest, CaptureReturnsWhatTheScreenShows)
{
    showFullScreen(0xFF204060u);
    const graphics::Rect red { 500, 400, 10, 10 };
    store().pixels().fillRect(red, 0xFFFF0000u);
    store().flush({ &red, 1 });
    backend().synchronize();
    // The target starts with all bits zero, alpha included, so the 0xFF in the expected values
    // shows that the capture makes its pixels opaque.
    graphics::Surface captured(1024, 768, 0);
    ASSERT_TRUE(backend().captureScreen(captured, captured.rect(), { 0, 0 }));
    EXPECT_EQ(captured.pixel(0, 0), 0xFF204060u);
    EXPECT_EQ(captured.pixel(505, 405), 0xFFFF0000u);
    EXPECT_EQ(captured.pixel(1023, 767), 0xFF204060u);
    // A part of the screen lands where it is asked to, clipped to the target.
    graphics::Surface part(20, 20, 0);
    // The area starts 5 pixels before the red square on both axes, so red is expected from 5 to 14
    // in the target. It is 30 pixels wide and high but the target only 20, so the rest must be
    // dropped.
    ASSERT_TRUE(backend().captureScreen(part, { 495, 395, 30, 30 }, { 0, 0 }));
    EXPECT_EQ(part.pixel(4, 4), 0xFF204060u);
    EXPECT_EQ(part.pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(part.pixel(14, 14), 0xFFFF0000u);
    EXPECT_EQ(part.pixel(15, 15), 0xFF204060u);
}

// The capture against what a second client reads back, on a screen whose size is no multiple of
// any band, in both pixel depths, with and without shared memory.
struct CaptureCase {
    int depth;
    bool sharedMemory;
};

// The depth belongs to the server, so unlike the fixture above each test starts its own. A
// separate desktop client paints a pattern and reads the screen back into m_screen, the reference
// against which the backend's captures are compared.
class X11CaptureTest : public ::testing::TestWithParam<CaptureCase> {
protected:
    static constexpr int kWidth = 1001;
    static constexpr int kHeight = 613;

    void SetUp() override
    {
        auto started = XvfbServer::start({ kWidth, kHeight, GetParam().depth });
        ASSERT_TRUE(started) << started.error().message;
        m_server.emplace(std::move(started).value());
        auto desktop = e2e::TestDesktop::open(m_server->displayName());
        ASSERT_TRUE(desktop) << desktop.error().message;
        m_desktop.emplace(std::move(desktop).value());
        m_desktop->paintTestPattern();
        // Taken before the backend opens, so that the reference cannot contain any of its windows.
        auto screen = m_desktop->capture();
        ASSERT_TRUE(screen) << screen.error().message;
        m_screen = std::move(screen).value();
        auto opened = X11WindowSystem::open(m_server->displayName().c_str(), testing_support::testIdentity());
        ASSERT_TRUE(opened) << opened.error().message;
        m_backend = std::move(opened).value();
        if (!GetParam().sharedMemory)
            m_backend->disableSharedMemory();
        // Guards against both mistakes: shared memory missing where it is wanted, and still in use
        // after it was disabled.
        ASSERT_EQ(m_backend->usesSharedMemory(), GetParam().sharedMemory);
    }

    // Every pixel of `target`: the screen's where the copy of `area` placed at `at` covers it,
    // else `untouched`.
    void expectCopied(const graphics::Surface& target, graphics::Rect area, graphics::Point at, graphics::Pixel untouched)
    {
        const graphics::Rect covered = area.intersected({ 0, 0, kWidth, kHeight });
        int wrong = 0;
        for (int y = 0; y < target.height(); ++y) {
            for (int x = 0; x < target.width(); ++x) {
                // Maps a target pixel back to the screen pixel it should show. With `area`
                // starting at (700,-20) and `at` (-15,40), target pixel (0,60) comes from (715,0),
                // while (0,59) would come from row -1 and must be untouched.
                const graphics::Point source { x - at.x + area.x, y - at.y + area.y };
                const graphics::Pixel expected = covered.contains(source)
                    ? (graphics::kOpaque | m_screen.pixels[std::size_t(source.y) * kWidth + std::size_t(source.x)])
                    : untouched;
                // All mismatches are counted but only three are printed, or a shifted image would
                // report hundreds of thousands of them.
                if (target.pixel(x, y) != expected && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << target.pixel(x, y) << " instead of " << expected;
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    // Declared first and so destroyed last: the desktop and the backend close their connections
    // while the server still runs.
    std::optional<XvfbServer> m_server;
    std::optional<e2e::TestDesktop> m_desktop;
    e2e::ScreenImage m_screen;
    std::unique_ptr<X11WindowSystem> m_backend;
};

TEST_P(X11CaptureTest, TheWholeScreenLandsInTheWindowsOwnStore)
{
    const WindowHandle window = m_backend->createWindow({ WindowKind::FullScreen, { 0, 0, kWidth, kHeight }, "Saver" });
    auto store = m_backend->createBackingStore(window, { kWidth, kHeight }, 0xFF000000u);
    const graphics::Surface& image = store->pixels();
    // Narrower than the store: through the band, into the same memory.
    const graphics::Rect part { 10, 20, 300, 200 };
    // The window is never shown, so the screen still equals the reference when the second capture
    // is taken.
    ASSERT_TRUE(store->captureScreen(part, { 600, 400 }));
    expectCopied(image, part, { 600, 400 }, 0xFF000000u);

    ASSERT_TRUE(store->captureScreen(image.rect(), { 0, 0 }));
    expectCopied(store->pixels(), image.rect(), { 0, 0 }, 0); // asked for again: a whole capture may be held
    // `image` refers to the store's pixels and must not be used from here on.
    store.reset();
    m_backend->destroyWindow(window);
}

// A capture of the whole window is made, masked and shown in the server, the pixels fetched only
// when asked for. The screen must show exactly what the fetched pixels show when put there the
// ordinary way (as an exposure does later), and the copy kept must be the unmasked screen.
TEST_P(X11CaptureTest, AWholeCaptureMaskedInTheServerShowsWhatItsPixelsHold)
{
    const WindowHandle window = m_backend->createWindow({ WindowKind::FullScreen, { 0, 0, kWidth, kHeight }, "Saver" });
    auto store = m_backend->createBackingStore(window, { kWidth, kHeight }, 0xFF000000u);
    // The cast gives access to heldInServer(), by which the test tells that the capture has not
    // yet been fetched into the program's memory.
    const auto& x11Store = dynamic_cast<const x11::X11BackingStore&>(*store);
    const graphics::Rect all = store->rect();
    ASSERT_TRUE(store->captureScreen(all, { 0, 0 }));
    ASSERT_TRUE(x11Store.heldInServer());
    // Taken before the masks, because after them the store no longer holds the plain screen and
    // keepCopy gives nothing.
    const auto kept = store->keepCopy();
    ASSERT_TRUE(kept) << "the capture itself is the copy";
    // Two masks, neither the saver's colour, that clear low and high bits of every channel.
    const graphics::Pixel masks[] = { 0xFFF7FEEFu, 0xFF5AC3F0u };
    for (graphics::Pixel mask : masks)
        EXPECT_EQ(store->mask(all, mask), all);
    EXPECT_TRUE(x11Store.heldInServer());
    EXPECT_FALSE(store->keepCopy()) << "masked: no longer the screen as captured";
    m_backend->showWindow(window);
    store->flush({ &all, 1 });
    m_backend->synchronize();
    // This must come before the call to pixels() below, which fetches the image and ends the state
    // that is under test here.
    auto shownFromServer = m_desktop->capture();
    ASSERT_TRUE(shownFromServer);

    // From here the pixels live in the program's memory, so the next flush takes the ordinary way.
    const graphics::Surface& pixels = store->pixels();
    EXPECT_FALSE(x11Store.heldInServer());
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const graphics::Pixel expected = (graphics::kOpaque | m_screen.pixels[std::size_t(y) * kWidth + std::size_t(x)]) & masks[0] & masks[1];
            if (pixels.pixel(x, y) != expected && ++wrong <= 3)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << pixels.pixel(x, y) << " instead of " << expected;
        }
    }
    EXPECT_EQ(wrong, 0);

    store->flush({ &all, 1 });
    m_backend->synchronize();
    auto shownFromPixels = m_desktop->capture();
    ASSERT_TRUE(shownFromPixels);
    // Both images were read from the same screen, so in 16 bits any loss of precision has to be
    // the same on both sides as well.
    EXPECT_TRUE(shownFromPixels.value().pixels == shownFromServer.value().pixels);

    // The copy has to survive both the masking and the fetching of the store it came from.
    expectCopied(kept(), all, { 0, 0 }, 0);
    store.reset();
    m_backend->destroyWindow(window);
}

TEST_P(X11CaptureTest, AnAreaLandsAtItsPlaceClippedToScreenAndTarget)
{
    graphics::Surface target(420, 300, 0x11223344u);
    // On the screen this leaves columns 700 to 1000 and rows 0 to 259. With the offset below,
    // columns 715 to 1000 land in target columns 0 to 285, and rows 0 to 239 in target rows 60 to
    // 299.
    const graphics::Rect area { 700, -20, 400, 280 }; // past the right and top edges of the screen
    const graphics::Point at { -15, 40 }; // past the left edge of the target
    ASSERT_TRUE(m_backend->captureScreen(target, area, at));
    expectCopied(target, area, at, 0x11223344u);

    // Nothing of the area on the screen: nothing changes.
    const graphics::Surface before = target;
    // Column 1001 is the first one past the screen. The call still has to report success, as an
    // empty overlap is not a failure.
    ASSERT_TRUE(m_backend->captureScreen(target, { kWidth, 0, 50, 50 }, { 0, 0 }));
    EXPECT_TRUE(target == before);
}

INSTANTIATE_TEST_SUITE_P(DepthsAndPaths, X11CaptureTest,
    ::testing::Values(CaptureCase { 24, true }, CaptureCase { 24, false }, CaptureCase { 16, true }, CaptureCase { 16, false }),
    [](const auto& instance) {
        // Gives names such as \"SharedMemory24\" and \"GetImage16\", which stay unique because
        // both parameters go into them.
        return std::string(instance.param.sharedMemory ? "SharedMemory" : "GetImage") + std::to_string(instance.param.depth);
    });

TEST_F(X11BackendTest, HiddenCursorIsBlankOnOurWindowsAndComesBack)
{
    showFullScreen(0xFF000000u);
    // The server shows the cursor of the window under the pointer, so the pointer has to be over
    // the backend's window for the check to mean anything.
    driver().moveTo(512, 384);
    backend().setCursorVisible(false);
    backend().synchronize();
    EXPECT_TRUE(driver().cursorHidden().value());
    backend().setCursorVisible(true);
    backend().synchronize();
    EXPECT_FALSE(driver().cursorHidden().value());
}

// The refresh period is the primary monitor's mode's, read again when RandR reports a change:
// unknown for Xvfb's own mode, which carries no timings.
TEST_F(X11BackendTest, TheRefreshPeriodFollowsTheMonitorsMode)
{
    // Zero stands for an unknown period.
    EXPECT_EQ(backend().refreshPeriod(), std::chrono::nanoseconds(0));
    auto desktop = TestDesktop::open(display());
    ASSERT_TRUE(desktop) << desktop.error().message;
    for (const double hertz : { 144.0, 59.94, 240.0 }) {
        ASSERT_TRUE(desktop.value().showRefreshRate(hertz)) << hertz;
        // For 144 Hz this is 6944444 ns and for 59.94 Hz 16683350 ns. The comparison allows 1000
        // ns either way, since a mode's whole-number timings need not give the exact rate.
        const auto expected = std::chrono::nanoseconds(std::llround(1e9 / hertz));
        const TimePoint giveUp = backend().now() + kPatience;
        while (std::abs((backend().refreshPeriod() - expected).count()) > 1000 && backend().now() < giveUp) {
            // The change is reported as an event, so the queue has to be pumped for the backend to
            // notice it. The events themselves are of no interest here.
            while (backend().pollEvent()) { }
            backend().waitForEvents(backend().now() + std::chrono::milliseconds(20));
        }
        EXPECT_NEAR(double(backend().refreshPeriod().count()), double(expected.count()), 1000) << hertz << " Hz";
    }
}

TEST_F(X11BackendTest, FrameClockWaitsWithoutLosingEvents)
{
    const WindowHandle window = backend().createWindow({ WindowKind::Dialog, { 0, 0, 200, 200 }, "Clock" });
    backend().showWindow(window);
    ASSERT_TRUE(driver().waitForWindow("Clock", kPatience));
    // The pointer moves before the frame waits begin, so its event can arrive during them and must
    // still be there afterwards.
    driver().moveTo(50, 60);
    for (int frame = 0; frame < 3; ++frame) {
        const TimePoint due = Clock::now() + std::chrono::milliseconds(17);
        EXPECT_GE(backend().waitForRefresh(due), due); // it waits: never returns before the refresh
        EXPECT_GE(Clock::now(), due);
    }
    auto move = waitForEvent([](const Event& e) { return std::holds_alternative<MouseMoveEvent>(e); });
    ASSERT_TRUE(move);
    EXPECT_EQ(std::get<MouseMoveEvent>(*move).position, (graphics::Point { 50, 60 }));
}

// Runs with a server of its own because the test kills it. EXPECT_EXIT executes the block in a
// child process: status 3 means that the backend could not open, 0 that the wait ended without
// noticing the loss, and only 1 with the expected line on stderr passes.
TEST(X11BackendConnectionTest, LosingTheDisplayEndsTheProgramWithOneLine)
{
    auto server = XvfbServer::start();
    ASSERT_TRUE(server) << server.error().message;
    // Fetched beforehand, so that the child can end the server by its process number without
    // touching the parent's server object.
    const pid_t serverProcess = server.value().processId();
    const std::string name = server.value().displayName();
    EXPECT_EXIT(
        {
            auto opened = X11WindowSystem::open(name.c_str(), testing_support::testIdentity());
            if (!opened)
                _exit(3);
            kill(serverProcess, SIGKILL);
            opened.value()->waitForEvents(opened.value()->now() + std::chrono::seconds(10));
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "someprogram: lost the connection to the display");
}

TEST(X11KeyMapTest, KeySymsBecomeVirtualKeys)
{
    struct Case {
        unsigned long keySym;
        int keyCode;
    };
    // Different key symbols may share a code: both cases of a letter, Return and the keypad's
    // Enter, Tab and the symbol that shift+Tab produces. Symbols without a virtual key must give
    // 0.
    const Case cases[] = {
        { XK_a, 'A' }, { XK_Z, 'Z' }, { XK_0, '0' }, { XK_9, '9' }, { XK_Return, 13 }, { XK_KP_Enter, 13 },
        { XK_space, 32 }, { XK_Tab, 9 }, { XK_ISO_Left_Tab, 9 }, { XK_Escape, 27 }, { XK_BackSpace, 8 },
        { XK_Left, 37 }, { XK_Up, 38 }, { XK_Right, 39 }, { XK_Down, 40 }, { XK_Shift_R, 16 }, { XK_Control_L, 17 },
        { XK_Alt_L, 18 }, { XK_F1, 112 }, { XK_F12, 123 }, { XK_Delete, 46 }, { XK_KP_5, 101 }, { XK_minus, 189 },
        { XK_VoidSymbol, 0 }, { 0, 0 }, { 0xFFFFFFFFul, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(x11::virtualKeyFromKeySym(c.keySym), c.keyCode) << std::hex << c.keySym;
}

} // namespace
