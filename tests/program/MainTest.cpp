// The command line decides between the saver, the settings dialog and nothing at all.

#include "ProgramHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace ondessa {
namespace {

enum class Opens { Nothing, Saver, Dialog };

struct CommandCase {
    const char* command;
    Opens opens;
};

// Each case runs on a fresh ProgramHarness, so window handles start again and handle 1 is the
// first window that command line opened.
class MainCommandLine : public testing::TestWithParam<CommandCase> { };

TEST_P(MainCommandLine, OpensTheRightWindow)
{
    const CommandCase& c = GetParam();
    ProgramHarness program(c.command);
    switch (c.opens) {
    case Opens::Nothing:
        EXPECT_EQ(program.run(), 0);
        EXPECT_EQ(program.backend.lastWindow(), platform::kNoWindow) << "no window may open";
        break;
    case Opens::Saver: {
        // The click has to be scheduled before run(), because the saver keeps stepping until input
        // ends it. Landing in step 1 keeps the case as short as it can be.
        program.clickDuring(1);
        EXPECT_EQ(program.run(), 0);
        const auto* window = program.backend.window(1);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->description.kind, platform::WindowKind::FullScreen);
        break;
    }
    case Opens::Dialog: {
        // The dialog lives on in the event loop after Main returns.
        modScreenSaver::Main();
        // Main was called directly, without run(), so the dialog is still open here and its
        // visibility can be checked.
        const auto* window = program.backend.window(1);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->description.kind, platform::WindowKind::Dialog);
        EXPECT_TRUE(window->visible);
        break;
    }
    }
}

// The first two characters decide, in either case: "/Sx" and "/c:1234" still count, while "-s",
// "s" and " /s" open nothing because the slash is not in first place.
INSTANTIATE_TEST_SUITE_P(Switches, MainCommandLine,
    testing::Values(CommandCase { "/S", Opens::Saver }, CommandCase { "/s", Opens::Saver },
        CommandCase { "/S 1234", Opens::Saver }, CommandCase { "/Sx", Opens::Saver },
        CommandCase { "/C", Opens::Dialog }, CommandCase { "/c", Opens::Dialog },
        CommandCase { "/c:1234", Opens::Dialog }, CommandCase { "/p 1234", Opens::Nothing },
        CommandCase { "/a 1234", Opens::Nothing }, CommandCase { "", Opens::Nothing },
        CommandCase { "/", Opens::Nothing }, CommandCase { "-s", Opens::Nothing },
        CommandCase { "s", Opens::Nothing }, CommandCase { " /s", Opens::Nothing }),
    [](const testing::TestParamInfo<CommandCase>& testCase) {
        // The command line spelled out, so that "/S" and "/s" stay apart.
        std::string name = *testCase.param.command ? "" : "Nothing";
        // GoogleTest takes only letters, digits and underscores in a case name, so punctuation is
        // spelled out: "/c:1234" becomes "SlashcColon1234". The empty command would give an empty
        // name, hence "Nothing".
        for (const char* c = testCase.param.command; *c; ++c) {
            switch (*c) {
            case '/': name += "Slash"; break;
            case ' ': name += "Space"; break;
            case ':': name += "Colon"; break;
            case '-': name += "Dash"; break;
            default: name += *c;
            }
        }
        return name;
    });

// No click is scheduled, so run() can return only because Main opens nothing. The empty cursor
// list shows that the saver gave up before it touched the cursor.
TEST(MainPreviousInstance, SaverEndsAtOnceWhileAnotherInstanceRuns)
{
    ProgramHarness program("/S", { .anotherInstanceRunning = true });
    EXPECT_EQ(program.run(), 0);
    EXPECT_EQ(program.backend.lastWindow(), platform::kNoWindow);
    EXPECT_TRUE(program.backend.cursorChanges().empty());
}

// The running instance holds back only the saver: with "/C" the same option still leaves a visible
// dialog as the first window.
TEST(MainPreviousInstance, DialogOpensAllTheSame)
{
    ProgramHarness program("/C", { .anotherInstanceRunning = true });
    modScreenSaver::Main();
    ASSERT_NE(program.backend.window(1), nullptr);
    EXPECT_TRUE(program.backend.window(1)->visible);
}

} // namespace
} // namespace ondessa
