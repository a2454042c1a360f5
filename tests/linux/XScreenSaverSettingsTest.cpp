// XScreenSaver's settings as its hacks see them: the user's ~/.xscreensaver before the system's
// app-defaults, read as resources (wildcard names, continued lines, any case of a boolean).

#include "platform/linux/XScreenSaverSettings.h"
#include "tests/linux/TemporaryDirectory.h"
#include "tests/support/TestCaseName.h"

#include <gtest/gtest.h>

#include <fstream>

using ondessa::platform::linuxos::XScreenSaverSettings;

namespace {

// Debian's app-defaults say no; upstream's say yes.
constexpr const char* kDebianDefaults = "*grabDesktopImages:\tFalse\n*grabVideoFrames:\tFalse\n";
constexpr const char* kUpstreamDefaults = "*grabDesktopImages:\tTrue\n";

struct SettingsCase {
    const char* what;
    const char* userFile; // null: no file
    const char* appDefaults; // null: no file
    bool grab;
};

class XScreenSaverSettingsTest : public ::testing::TestWithParam<SettingsCase> { };

TEST_P(XScreenSaverSettingsTest, TheUserFileDecidesThenTheAppDefaultsThenOnByDefault)
{
    const SettingsCase& c = GetParam();
    ondessa::tests::TemporaryDirectory directory;
    const auto user = directory.path() / ".xscreensaver";
    const auto defaults = directory.path() / "XScreenSaver";
    if (c.userFile)
        std::ofstream(user) << c.userFile;
    if (c.appDefaults)
        std::ofstream(defaults) << c.appDefaults;
    EXPECT_EQ(XScreenSaverSettings::read(user, defaults).grabDesktopImages(), c.grab);
}

INSTANTIATE_TEST_SUITE_P(Cases, XScreenSaverSettingsTest,
    ::testing::Values(SettingsCase { "user_true_over_debian_false", "grabDesktopImages:\tTrue\n", kDebianDefaults, true },
        SettingsCase { "user_false_over_upstream_true", "grabDesktopImages: False\n", kUpstreamDefaults, false },
        SettingsCase { "user_line_missing_takes_debian", "timeout:\t0:10:00\nmode:\t\trandom\n", kDebianDefaults, false },
        SettingsCase { "no_user_file_takes_debian", nullptr, kDebianDefaults, false },
        SettingsCase { "user_line_missing_takes_upstream", "mode:\tone\n", kUpstreamDefaults, true },
        SettingsCase { "class_wildcard", nullptr, "XScreenSaver*GrabDesktopImages: off\n", false },
        SettingsCase { "another_programs_entry_is_not_ours", nullptr, "XTerm*grabDesktopImages: False\n", true },
        SettingsCase { "no_file_at_all", nullptr, nullptr, true },
        SettingsCase { "words_in_any_case", "grabDesktopImages:  NO  \n", kUpstreamDefaults, false },
        SettingsCase { "no_boolean_falls_to_defaults", "grabDesktopImages: maybe\n", kDebianDefaults, false },
        // A program list continued over lines, as the daemon writes it, hides no setting after it.
        SettingsCase { "after_a_continued_list", "programs:\t\\\n  \"A\" a --root \\n\\\n  b --root \\n\ngrabDesktopImages: False\n",
            kUpstreamDefaults, false },
        SettingsCase { "commented_out", "! grabDesktopImages: False\n", kUpstreamDefaults, true }),
    [](const auto& testCase) { return ondessa::testing_support::caseName(testCase.param.what); });

} // namespace
