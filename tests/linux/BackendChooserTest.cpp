/*
 * Checks which display backend BackendChooser opens for a session, and which error it gives when
 * none opens. Each case supplies fake openers that append their name to one shared string and then
 * succeed or fail as told, and hands the display names to open() directly. A success is judged by
 * the last opener tried, a failure by its message, which joins both reasons with "; " when both
 * backends were tried and failed.
 */
#include "platform/backends/linux/BackendChooser.h"

#include "tests/support/TestCaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ondessa::Error;
using ondessa::Result;
using ondessa::platform::Platform;
using ondessa::platform::linuxos::BackendChooser;

// A null display stands for one that is not set and "" for one set to nothing; the cases expect
// the same outcome for both.
struct ChoiceCase {
    const char* label;
    const char* waylandDisplay;
    const char* x11Display;
    bool waylandBuilt;
    bool waylandAnswers;
    bool x11Answers;
    const char* expected; // "wayland", "x11", or the error
};

class BackendChooserTest : public ::testing::TestWithParam<ChoiceCase> { };

TEST_P(BackendChooserTest, OpensWhatTheSessionOffers)
{
    const ChoiceCase& c = GetParam();
    std::string opened;
    // The returned opener holds `opened` by reference, so that string has to outlive the chooser.
    const auto opener = [&opened](const char* name, bool answers, const char* error) {
        return [&opened, name, answers, error]() -> Result<Platform> {
            opened += opened.empty() ? name : std::string(" ") + name;
            if (!answers)
                return Error { error };
            return Platform {};
        };
    };
    // Left empty when Wayland is not built in; the chooser must then go to X11 without calling it.
    BackendChooser::Opener wayland;
    if (c.waylandBuilt)
        wayland = opener("wayland", c.waylandAnswers, "no compositor");
    const BackendChooser chooser(wayland, opener("x11", c.x11Answers, "no X server"));
    const auto result = chooser.open(c.waylandDisplay, c.x11Display);
    // The name after the last space is the backend that opened: "wayland x11" gives "x11". With
    // one name rfind returns npos, and npos + 1 wraps to 0, which keeps the whole string.
    if (result)
        EXPECT_EQ(opened.substr(opened.rfind(' ') + 1), c.expected) << "tried: " << opened;
    else
        EXPECT_EQ(result.error().message, c.expected) << "tried: " << opened;
}

INSTANTIATE_TEST_SUITE_P(Sessions, BackendChooserTest,
    ::testing::Values(ChoiceCase { "wayland_session", "wayland-1", ":0", true, true, true, "wayland" },
        ChoiceCase { "no_wayland_display", nullptr, ":0", true, true, true, "x11" },
        ChoiceCase { "empty_wayland_display", "", ":0", true, true, true, "x11" },
        ChoiceCase { "compositor_gone_x11_left", "wayland-1", ":0", true, false, true, "x11" },
        ChoiceCase { "built_without_wayland", "wayland-1", ":0", false, true, true, "x11" },
        ChoiceCase { "neither_answers", "wayland-1", ":0", true, false, false, "no compositor; no X server" },
        ChoiceCase { "x11_alone_fails", nullptr, ":0", true, true, false, "no X server" },
        ChoiceCase { "neither_display_set", nullptr, nullptr, true, true, false, "no X server" },
        // A compositor that fails (or does not answer) outside an X session: its reason alone.
        ChoiceCase { "compositor_fails_without_x11_display", "wayland-1", nullptr, true, false, true, "no compositor" },
        ChoiceCase { "compositor_fails_with_empty_x11_display", "wayland-1", "", true, false, true, "no compositor" }),
    [](const auto& test) { return ondessa::testing_support::caseName(test.param.label); });

} // namespace
