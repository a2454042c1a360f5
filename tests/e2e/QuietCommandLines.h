#pragma once
// The command lines on which the program ends at once with status 0 and opens no window, for
// the native and the Windows build alike: the preview ("/p HWND"), the password request ("/a",
// "/a HWND"), nothing at all, and near misses of "/s".

#include <gtest/gtest.h>

#include "tests/support/TestCaseName.h"

#include <string>
#include <vector>

namespace ondessa::e2e {

struct QuietCommandLine {
    const char* what;
    std::vector<std::string> arguments;
};

inline const std::vector<QuietCommandLine> kQuietCommandLines {
    { "preview", { "/p", "1234" } },
    { "preview upper case", { "/P", "1234" } },
    { "password", { "/a" } },
    { "password for a window", { "/a", "1234" } },
    { "no arguments", {} },
    { "an empty argument", { "" } },
    { "a slash only", { "/" } },
    { "dash s", { "-s" } },
    { "bare s", { "s" } },
    { "a leading space", { " /s" } },
    { "an unknown switch", { "/x" } },
};

inline std::string quietCommandLineName(const ::testing::TestParamInfo<QuietCommandLine>& testCase)
{
    return testing_support::caseName(testCase.param.what);
}

} // namespace ondessa::e2e
