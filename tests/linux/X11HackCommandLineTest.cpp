// How an XScreenSaver daemon's command lines read: the window to draw into, the argument text the
// program sees, and the error that stops a line naming no usable window.

#include "platform/backends/x11/X11HackCommandLine.h"

#include "tests/support/TestCaseName.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ondessa::platform::x11::X11HackCommandLine;

struct LineCase {
    const char* label;
    std::vector<const char*> arguments;
    const char* environmentWindow; // XSCREENSAVER_WINDOW, null when unset
    const char* programArguments; // what the program sees; "/s" for a hack
    unsigned long window;
    const char* error; // a part of the error; empty when the line runs
};

class X11HackCommandLineRead : public ::testing::TestWithParam<LineCase> { };

TEST_P(X11HackCommandLineRead, GivesTheWindowTheArgumentsOrWhyNot)
{
    const LineCase& c = GetParam();
    const X11HackCommandLine line = X11HackCommandLine::read(c.arguments, c.environmentWindow);
    EXPECT_EQ(line.arguments(), c.programArguments);
    if (*c.error) {
        EXPECT_NE(line.error().find(c.error), std::string::npos) << "error: " << line.error();
        return;
    }
    EXPECT_EQ(line.error(), "");
    EXPECT_EQ(line.window(), c.window);
}

INSTANTIATE_TEST_SUITE_P(Lines, X11HackCommandLineRead,
    ::testing::Values(
        // Not a hack's line: the program reads it as typed, whatever the environment says.
        LineCase { "Nothing", {}, nullptr, "", 0, "" },
        LineCase { "ProgramOptions", { "/c:1234", "x" }, "0x42", "/c:1234 x", 0, "" },
        // The daemon's full-screen run: its window in the environment, or none (cover it ourselves).
        LineCase { "RootAlone", { "--root" }, nullptr, "/s", 0, "" },
        LineCase { "RootSingleDash", { "-root" }, nullptr, "/s", 0, "" },
        LineCase { "RootEmptyEnvironment", { "--root" }, "", "/s", 0, "" },
        LineCase { "RootEnvironmentHex", { "--root" }, "0x2a00007", "/s", 0x2a00007, "" },
        LineCase { "RootEnvironmentDecimal", { "-root" }, "4194311", "/s", 4194311, "" },
        // The settings' preview names its child window.
        LineCase { "WindowIdHex", { "--window-id", "0x1c0000a" }, nullptr, "/s", 0x1c0000a, "" },
        LineCase { "WindowIdUpperHex", { "-window-id", "0X1C0000A" }, nullptr, "/s", 0x1c0000a, "" },
        LineCase { "WindowIdDecimal", { "-window-id", "29360138" }, nullptr, "/s", 29360138, "" },
        LineCase { "LargestId", { "--window-id", "0x1fffffff" }, nullptr, "/s", 0x1fffffff, "" },
        LineCase { "ChildWinsOverEnvironment", { "--window-id", "0x10" }, "0x20", "/s", 0x10, "" },
        LineCase { "RootAndWindowId", { "--root", "--window-id", "17" }, "0x20", "/s", 17, "" },
        LineCase { "WindowIdThenRoot", { "-window-id", "0x11", "-root" }, nullptr, "/s", 0x11, "" },
        // Lines that name no usable window stop with the reason.
        LineCase { "MissingValue", { "--window-id" }, nullptr, "/s", 0, "--window-id needs a window id" },
        LineCase { "MissingValueAfterRoot", { "--root", "-window-id" }, nullptr, "/s", 0, "-window-id needs a window id" },
        LineCase { "EmptyId", { "--window-id", "" }, nullptr, "/s", 0, "'' is not a window id" },
        LineCase { "BareHexPrefix", { "--window-id", "0x" }, nullptr, "/s", 0, "'0x' is not a window id" },
        LineCase { "Junk", { "--window-id", "window" }, nullptr, "/s", 0, "'window' is not a window id" },
        LineCase { "TrailingJunk", { "--window-id", "0x12g" }, nullptr, "/s", 0, "'0x12g' is not a window id" },
        LineCase { "HexDigitsInDecimal", { "--window-id", "12ab" }, nullptr, "/s", 0, "'12ab' is not a window id" },
        LineCase { "Negative", { "--window-id", "-5" }, nullptr, "/s", 0, "'-5' is not a window id" },
        LineCase { "Plus", { "--window-id", "+5" }, nullptr, "/s", 0, "'+5' is not a window id" },
        LineCase { "BeyondIdBits", { "--window-id", "0x20000000" }, nullptr, "/s", 0, "'0x20000000' is not a window id" },
        LineCase { "OverflowsUnsignedLong", { "--window-id", "0xffffffffffffffffff" }, nullptr, "/s", 0, "is not a window id" },
        LineCase { "TenDigitsBeyondIdBits", { "--window-id", "9999999999" }, nullptr, "/s", 0, "'9999999999' is not a window id" },
        LineCase { "OverflowsDecimal", { "--window-id", "99999999999999999999" }, nullptr, "/s", 0, "is not a window id" },
        LineCase { "Zero", { "--window-id", "0" }, nullptr, "/s", 0, "--window-id 0 names no window" },
        LineCase { "HexZero", { "-window-id", "0x0" }, nullptr, "/s", 0, "-window-id 0 names no window" },
        LineCase { "EnvironmentJunk", { "--root" }, "junk", "/s", 0, "XSCREENSAVER_WINDOW 'junk' is not a window id" },
        LineCase { "EnvironmentZero", { "--root" }, "0", "/s", 0, "XSCREENSAVER_WINDOW 0 names no window" },
        LineCase { "UnknownOption", { "--root", "--fps" }, nullptr, "/s", 0, "unknown option '--fps'" },
        LineCase { "ProgramOptionInAHackLine", { "/s", "-root" }, nullptr, "/s", 0, "unknown option '/s'" }),
    [](const auto& testCase) { return ondessa::testing_support::caseName(testCase.param.label); });

} // namespace
