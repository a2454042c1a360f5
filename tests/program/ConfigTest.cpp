// The settings dialog: its look, its buttons, the connection probe and the web-site visit.

#include "ConfigTestAccess.h"
#include "ProgramHarness.h"

#include "assets/ProductInfo.h"
#include "config/LaunchApp.h"
#include "config/modInternetConnection.h"
#include "platform/winapi/WinApi.h"
#include "tests/support/TestCaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace ondessa {
namespace {

using graphics::makePixel;
using platform::RegistryRoot;

constexpr const char* kRemoteAccess = "System\\CurrentControlSet\\Services\\RemoteAccess";

// Opens the settings dialog in a headless harness for every test. Tests queue input on the
// backend, let the runtime handle it, and then look at the presented pixels, the recorded shell
// calls or the dialog's state.
class ConfigDialog : public testing::Test {
protected:
    // program is a member and so is fully built before this body runs; Main needs the harness in
    // place.
    ConfigDialog() { modScreenSaver::Main(); }

    frmConfig& dialog() { return program.runtime.defaultInstance<frmConfig>(); }
    // Pending events are handled first, so that outstanding painting has reached the presented
    // surface before it is read.
    const graphics::Surface& shown()
    {
        program.runtime.doEvents();
        return program.backend.window(dialog().hWnd())->presented;
    }
    // Writes the value the connection probe reads. A test must call it before the click or probe
    // that depends on it.
    void setRemoteConnection(std::vector<std::uint8_t> bytes)
    {
        program.services.memoryRegistry().setValue(RegistryRoot::LocalMachine, kRemoteAccess, "Remote Connection", { 3, std::move(bytes) });
    }
    // Presses and releases the left button at a point of the dialog, in pixels.
    void clickAt(graphics::Point point)
    {
        // Press and release are both queued before the runtime runs, so one doEvents call handles
        // the whole click, and an exception raised by the button leaves through it.
        program.backend.queueEvent(platform::MouseButtonEvent { dialog().hWnd(), point, platform::kLeftButton, true, 0 });
        program.backend.queueEvent(platform::MouseButtonEvent { dialog().hWnd(), point, platform::kLeftButton, false, 0 });
        program.runtime.doEvents();
    }
    void press(int keyCode)
    {
        program.backend.queueEvent(platform::KeyEvent { dialog().hWnd(), keyCode, true, 0 });
        program.backend.queueEvent(platform::KeyEvent { dialog().hWnd(), keyCode, false, 0 });
        program.runtime.doEvents();
    }

    // The /C argument is what makes Main open the settings dialog.
    ProgramHarness program { "/C" };
};

TEST_F(ConfigDialog, OpensBorderlessAtItsStoredPlaceAndSize)
{
    const auto* window = program.backend.window(dialog().hWnd());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->description.kind, platform::WindowKind::Dialog);
    EXPECT_FALSE(window->description.showInTaskbar);
    // One pixel is 15 twips here: 2265 / 15 = 151, 2805 / 15 = 187, 5010 / 15 = 334 and 1995 / 15
    // = 133.
    EXPECT_EQ(window->description.bounds, (graphics::Rect { 151, 187, 334, 133 })); // 2265, 2805, 5010 x 1995 twips
}

TEST_F(ConfigDialog, PaintsItsBandButtonsAndRedTitleOverRepeatingTiles)
{
    const graphics::Surface& pixels = shown();
    // Optional aid for looking at the dialog by eye; the checks run the same with or without it.
    if (const char* path = std::getenv("ONDESSA_DIALOG_SCREENSHOT"))
        program.backend.saveScreenshot(path);
    const graphics::Pixel band = makePixel(255, 128, 128);
    // The banner: sixteen leading spaces leave its left part plain, and it spans 4695 twips.
    EXPECT_EQ(pixels.pixel(8, 85), band);
    // 4695 twips are 313 pixels, so counting from x = 8, an offset of 312 is the band's last
    // column.
    EXPECT_EQ(pixels.pixel(8 + 312, 81), band);
    EXPECT_EQ(ConfigTestAccess::banner(dialog()).Caption().substr(0, 17), std::string(16, ' ') + "M");
    // The pink buttons, away from their captions and edges.
    EXPECT_EQ(pixels.pixel(12, 106), makePixel(255, 192, 255));
    EXPECT_EQ(pixels.pixel(270, 106), makePixel(255, 192, 255));
    // Red text over the tiles in the title line.
    int red = 0;
    // Counts only pure red pixels in the title's area. The low bound asks for visible text without
    // fixing the exact shape of the letters.
    for (int y = 16; y < 33; ++y)
        for (int x = 56; x < 200; ++x)
            red += pixels.pixel(x, y) == makePixel(255, 0, 0);
    EXPECT_GT(red, 40);
    // The tiles repeat every 59 pixels across and 80 down where no control covers them.
    for (int x = 0; x < 200; ++x)
        ASSERT_EQ(pixels.pixel(x, 2), pixels.pixel(x + 59, 2)) << x;
    // The strip left of the controls shows bare tiles; 50 rows are compared because y + 80 then
    // reaches at most 129, inside the height of 133.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(pixels.pixel(x, y), pixels.pixel(x, y + 80)) << x << "," << y;
}

TEST_F(ConfigDialog, RepaintsTheSameAfterBeingUncovered)
{
    // Kept as a copy, because a reference to the window's surface would be compared with itself
    // after the repaint.
    const graphics::Surface before = shown();
    program.backend.queueEvent(platform::ExposeEvent { dialog().hWnd(), { 0, 0, 334, 133 } });
    EXPECT_EQ(shown(), before);
}

TEST_F(ConfigDialog, TheWebSiteCaptionNamesTheAddressAndFitsItsButton)
{
    const forms::CommandButton& button = ConfigTestAccess::webSiteButton(dialog());
    EXPECT_EQ(button.Caption(), "Web Site : " + std::string(assets::kMakerWebAddress));
    // Measured at 96 dots per inch, the scale at which 15 twips make a pixel. The 8 pixels taken
    // off the button's width keep the caption clear of its edges.
    const auto extent = program.services.textRenderer().measure(button.Font(), button.Caption(), 96);
    EXPECT_LE(extent.width, button.pixelBounds().width - 8);
    EXPECT_EQ(ConfigTestAccess::titleLine(dialog(), 1).Caption(), "12 April 1999");
}

TEST_F(ConfigDialog, OkEndsTheProgramByClickEnterOrSpace)
{
    // Ending the program is an exception that passes out of doEvents. It leaves the dialog open,
    // so the three ways can be tried one after the other on the same form.
    EXPECT_THROW(clickAt({ 294, 114 }), forms::ProgramEnd);
    EXPECT_THROW(press(platform::kKeyReturn), forms::ProgramEnd) << "OK has the focus when the dialog opens";
    EXPECT_THROW(press(platform::kKeySpace), forms::ProgramEnd);
}

TEST_F(ConfigDialog, ReleasingOutsideOkDoesNotClickIt)
{
    // The press goes down on OK and the release comes elsewhere; a button that acted on the press,
    // or on any release that followed, would throw ProgramEnd.
    program.backend.queueEvent(platform::MouseButtonEvent { dialog().hWnd(), { 294, 114 }, platform::kLeftButton, true, 0 });
    program.backend.queueEvent(platform::MouseButtonEvent { dialog().hWnd(), { 20, 20 }, platform::kLeftButton, false, 0 });
    EXPECT_NO_THROW(program.runtime.doEvents());
}

TEST_F(ConfigDialog, TabMovesTheFocusBetweenTheButtonsOnly)
{
    EXPECT_EQ(dialog().focusedControl(), &ConfigTestAccess::okButton(dialog()));
    press(platform::kKeyTab);
    EXPECT_EQ(dialog().focusedControl(), &ConfigTestAccess::webSiteButton(dialog()));
    // The second Tab returns to OK, which shows that the two buttons are the only stops and that
    // the order wraps round.
    press(platform::kKeyTab);
    EXPECT_EQ(dialog().focusedControl(), &ConfigTestAccess::okButton(dialog()));
}

TEST_F(ConfigDialog, WhenConnectedTheWebSiteOpensMaximisedAndTheDialogStays)
{
    setRemoteConnection({ 1, 0, 0, 0 });
    ConfigTestAccess::clickWebSite(dialog());
    ASSERT_EQ(program.services.opens().size(), 1u);
    const auto& open = program.services.opens()[0];
    EXPECT_EQ(open.verb, "Open");
    EXPECT_EQ(open.file, assets::kMakerWebAddress);
    EXPECT_EQ(open.parameters, "");
    EXPECT_EQ(open.directory, "");
    // 3 is the show command for a maximised window, handed to the shell along with the address.
    EXPECT_EQ(open.showCommand, 3);
    EXPECT_EQ(open.owner, dialog().hWnd()) << "the shell's messages belong to the dialog";
    // A message box would have become the newest window; finding the dialog still last shows that
    // none was opened.
    EXPECT_EQ(program.backend.lastWindow(), dialog().hWnd()) << "no message box";
    EXPECT_TRUE(dialog().isVisible());
}

// The parameter chooses how the box is answered: true closes it from the title bar, false presses
// Enter.
class OfflineMessage : public ConfigDialog, public testing::WithParamInterface<bool> { };

TEST_P(OfflineMessage, SaysSoAndTheDialogStays)
{
    const bool closeFromTitleBar = GetParam();
    setRemoteConnection({ 0, 0, 0, 0 });
    // Stays empty if the scheduled callback never runs, which the ASSERT after the click then
    // reports.
    std::optional<platform::WindowDescription> message;
    // The message box runs its own loop; answer it once it is up.
    program.backend.atPass(program.backend.passes() + 3, [&](platform::HeadlessBackend& display) {
        const auto* window = display.window(display.lastWindow());
        // The description is copied while the box is up, for checking after it has closed.
        message = window->description;
        if (closeFromTitleBar)
            display.queueEvent(platform::CloseRequestEvent { display.lastWindow() });
        else
            display.queueEvent(platform::KeyEvent { display.lastWindow(), platform::kKeyReturn, true, 0 });
    });
    // This call returns only once the box has been answered, so the callback has to be scheduled
    // beforehand or nothing would ever close the box.
    ConfigTestAccess::clickWebSite(dialog());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->kind, platform::WindowKind::MessageDialog);
    EXPECT_EQ(message->title, "Visiting Quillet web page");
    EXPECT_TRUE(program.services.opens().empty());
    // The backend still knows the closed box as its last window, so its destroyed mark can be read
    // here.
    EXPECT_TRUE(program.backend.window(program.backend.lastWindow())->destroyed) << "the message box is closed";
    EXPECT_TRUE(dialog().isVisible());
}

INSTANTIATE_TEST_SUITE_P(AnsweredBy, OfflineMessage, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& answer) { return answer.param ? std::string("CloseButton") : std::string("Enter"); });

TEST_F(ConfigDialog, WhileTheMessageBoxIsOpenInputReachesOnlyIt)
{
    setRemoteConnection({ 0, 0, 0, 0 });
    const platform::WindowHandle dialogWindow = dialog().hWnd();
    const graphics::Point okButton { 294, 114 };
    bool boxOpenAfterDialogInput = false;
    std::size_t dialogPresents = 0;
    // Counts the pictures presented to one window, so that repaints of the dialog can be told from
    // those of the box.
    auto presentsTo = [&](platform::WindowHandle window) {
        const auto& presents = program.backend.presents();
        return std::size_t(std::count_if(presents.begin(), presents.end(), [&](const auto& p) { return p.window == window; }));
    };
    // The first of two steps: with the box up, the dialog is sent a click on OK, an Enter and an
    // expose. Of these only the expose may have an effect.
    program.backend.atPass(program.backend.passes() + 3, [&](platform::HeadlessBackend& display) {
        dialogPresents = presentsTo(dialogWindow);
        display.queueEvent(platform::MouseButtonEvent { dialogWindow, okButton, platform::kLeftButton, true, 0 });
        display.queueEvent(platform::MouseButtonEvent { dialogWindow, okButton, platform::kLeftButton, false, 0 });
        display.queueEvent(platform::KeyEvent { dialogWindow, platform::kKeyReturn, true, 0 });
        display.queueEvent(platform::KeyEvent { dialogWindow, platform::kKeyReturn, false, 0 });
        display.queueEvent(platform::ExposeEvent { dialogWindow, { 0, 0, 334, 133 } });
    });
    // Three passes later the queued input has had time to be handled. The box must still be
    // visible and the dialog repainted; only then does Enter go to the box itself, which lets
    // clickWebSite return.
    program.backend.atPass(program.backend.passes() + 6, [&](platform::HeadlessBackend& display) {
        boxOpenAfterDialogInput = display.window(display.lastWindow())->visible;
        EXPECT_GT(presentsTo(dialogWindow), dialogPresents) << "the dialog still repaints behind the box";
        display.queueEvent(platform::KeyEvent { display.lastWindow(), platform::kKeyReturn, true, 0 });
    });
    // Had the click or the Enter reached the dialog, OK would have thrown ProgramEnd out of the
    // box's loop and through this call.
    EXPECT_NO_THROW(ConfigTestAccess::clickWebSite(dialog())) << "the dialog's OK was clicked through the box";
    EXPECT_TRUE(boxOpenAfterDialogInput);
    EXPECT_TRUE(dialog().isVisible());

    EXPECT_THROW(clickAt(okButton), forms::ProgramEnd) << "once the box is closed the dialog takes input again";
}

TEST_F(ConfigDialog, ClosingTheDialogFromTheWindowManagerEndsTheProgram)
{
    program.backend.queueEvent(platform::CloseRequestEvent { dialog().hWnd() });
    // Unlike OK, closing the window throws nothing here: the loop has to return by itself once the
    // dialog is unloaded.
    program.runtime.runEventLoop();
    EXPECT_FALSE(dialog().isLoaded());
    // The window is looked up by its number instead of through the dialog, which is no longer
    // loaded at this point.
    EXPECT_TRUE(program.backend.window(1)->destroyed);
}

// One state of the registry and what the probe makes of it. A missing value with keyExists true
// means the key is there but empty; with keyExists false there is no key at all.
struct ProbeCase {
    const char* what;
    bool keyExists;
    std::optional<std::vector<std::uint8_t>> value;
    forms::VbBoolean connected;
    // The result code the probe leaves behind, 0 when the value was read. It separates a flag that
    // is off from one that could not be read, as both give False.
    std::int32_t regResult;
};

class ConnectionProbe : public ConfigDialog, public testing::WithParamInterface<ProbeCase> { };

TEST_P(ConnectionProbe, ReadsTheRemoteConnectionFlag)
{
    const ProbeCase& c = GetParam();
    auto& registry = program.services.memoryRegistry();
    // Adding the key alone sets up the "no value" case, where opening succeeds and reading fails.
    if (c.keyExists)
        registry.addKey(RegistryRoot::LocalMachine, kRemoteAccess);
    if (c.value)
        setRemoteConnection(*c.value);
    // The whole value counts, not just its first byte: 00 00 00 80 is True. Eight bytes give False
    // with 234 although the first byte is 1, because a failed read never counts as connected.
    EXPECT_EQ(modInternetConnection::IsConnected(), c.connected) << c.what;
    EXPECT_EQ(modInternetConnection::RegResult, c.regResult) << c.what;
    // Checked for failing reads too, since an early way out is where a key would most easily stay
    // open.
    EXPECT_EQ(winapi::openRegistryKeyCount(), 0) << c.what << ": every opened key is closed";
}

INSTANTIATE_TEST_SUITE_P(Values, ConnectionProbe,
    testing::Values(ProbeCase { "01 00 00 00", true, std::vector<std::uint8_t> { 1, 0, 0, 0 }, forms::True, 0 },
        ProbeCase { "00 00 00 00", true, std::vector<std::uint8_t> { 0, 0, 0, 0 }, forms::False, 0 },
        ProbeCase { "a single byte 01", true, std::vector<std::uint8_t> { 1 }, forms::True, 0 },
        ProbeCase { "a high byte only", true, std::vector<std::uint8_t> { 0, 0, 0, 0x80 }, forms::True, 0 },
        ProbeCase { "eight bytes, even non-zero", true, std::vector<std::uint8_t> { 1, 0, 0, 0, 0, 0, 0, 0 }, forms::False, 234 },
        ProbeCase { "no value", true, std::nullopt, forms::False, 2 },
        ProbeCase { "no key", false, std::nullopt, forms::False, 2 }),
    [](const auto& testCase) { return testing_support::caseName(testCase.param.what); });

TEST_F(ConfigDialog, EachProbeReadsTheRegistryAfresh)
{
    setRemoteConnection({ 1, 0, 0, 0 });
    EXPECT_EQ(modInternetConnection::IsConnected(), forms::True);
    setRemoteConnection({ 0, 0, 0, 0 });
    EXPECT_EQ(modInternetConnection::IsConnected(), forms::False);
    // Two probes make exactly two reads, so no answer is kept from one to the next and none needs
    // a second read.
    EXPECT_EQ(program.services.memoryRegistry().valueReads(), 2);
}

// An argument without a value was left out by the caller and gets a default; one with a value is
// passed on, even when it is empty.
struct LaunchCase {
    const char* what;
    std::optional<std::string> verb;
    std::optional<std::int32_t> show;
    std::string expectedVerb;
    int expectedShow;
};

class LaunchDefaults : public ConfigDialog, public testing::WithParamInterface<LaunchCase> { };

TEST_P(LaunchDefaults, FillOnlyWhatIsLeftOut)
{
    const LaunchCase& c = GetParam();
    LaunchApp launcher;
    // 42 is what the harness's shell answers when no other result was set, so getting it back
    // shows that Launch returns the shell's own value.
    EXPECT_EQ(launcher.Launch(dialog(), "http://a.example/x", c.verb, std::nullopt, std::nullopt, c.show), 42);
    ASSERT_EQ(program.services.opens().size(), 1u);
    const auto& open = program.services.opens()[0];
    // Left out, the verb becomes "Open" and the show command 1. An empty verb was given on purpose
    // and stays empty instead of turning into "Open".
    EXPECT_EQ(open.verb, c.expectedVerb) << c.what;
    EXPECT_EQ(open.file, "http://a.example/x");
    EXPECT_EQ(open.parameters, "");
    EXPECT_EQ(open.directory, "");
    EXPECT_EQ(open.showCommand, c.expectedShow) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, LaunchDefaults,
    testing::Values(LaunchCase { "show 3 only", std::nullopt, 3, "Open", 3 },
        LaunchCase { "nothing but the address", std::nullopt, std::nullopt, "Open", 1 },
        LaunchCase { "an empty verb stays empty", std::string(), std::nullopt, "", 1 },
        LaunchCase { "a verb of its own", std::string("print"), 7, "print", 7 }),
    [](const auto& testCase) { return testing_support::caseName(testCase.param.what); });

TEST_F(ConfigDialog, LaunchReturnsTheShellsFailureUnchanged)
{
    // Replaces the shell's usual answer with a failing one; Launch must hand back the plain 2 and
    // neither throw nor translate it.
    program.services.setOpenResult(2);
    EXPECT_EQ(LaunchApp().Launch(dialog(), "x"), 2);
}

} // namespace
} // namespace ondessa
