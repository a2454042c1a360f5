// How far Windows' desktop coordinates move when another monitor becomes primary: by where the
// new primary lay before, found by its device name.

#include "platform/backends/win32/Win32PrimaryOrigin.h"

#include <gtest/gtest.h>

#include <vector>

namespace ondessa::platform::win32 {
namespace {

using graphics::Point;
using graphics::Rect;

// One row of the table: `origin` is the value held while `before` was the layout, and `expected`
// is the value once `now` has replaced it.
struct OriginCase {
    const char* name;
    Point origin;
    std::vector<NamedMonitor> before;
    std::vector<NamedMonitor> now;
    Point expected;
};

const NamedMonitor kLeft { L"\\\\.\\DISPLAY1", { 0, 0, 1024, 768 } };
// Placed right of kLeft with its top 100 higher, so a move changes both x and y, each with its own
// sign.
const NamedMonitor kRight { L"\\\\.\\DISPLAY2", { 1024, -100, 1280, 1024 } };

class PrimaryOrigin : public testing::TestWithParam<OriginCase> { };

TEST_P(PrimaryOrigin, MovesByWhereTheNewPrimaryLayBefore)
{
    const OriginCase& c = GetParam();
    EXPECT_EQ(primaryOriginAfter(c.origin, c.before, c.now), c.expected);
}

// When DISPLAY2 takes over, its old place (1024, -100) is added to the origin (0, 0). On the way
// back DISPLAY1 lay at (-1024, 100), so 1024 - 1024 and -100 + 100 give (0, 0) again. The last two
// rows start from (5, 6) because a reset to (0, 0) would otherwise look the same as keeping the
// origin.
INSTANTIATE_TEST_SUITE_P(Changes, PrimaryOrigin,
    testing::Values(
        OriginCase { "SamePrimaryOtherMonitorGone", { 0, 0 }, { kLeft, kRight }, { kLeft }, { 0, 0 } },
        OriginCase { "SamePrimaryNewSize", { 0, 0 }, { kLeft }, { { kLeft.device, { 0, 0, 1280, 1024 } } }, { 0, 0 } },
        OriginCase { "RightBecomesPrimary", { 0, 0 }, { kLeft, kRight },
            { { kRight.device, { 0, 0, 1280, 1024 } }, { kLeft.device, { -1024, 100, 1024, 768 } } }, { 1024, -100 } },
        OriginCase { "PrimaryGoneRightLeft", { 0, 0 }, { kLeft, kRight }, { { kRight.device, { 0, 0, 1280, 1024 } } }, { 1024, -100 } },
        // Back again: the origin returns to where it started.
        OriginCase { "LeftPrimaryAgain", { 1024, -100 },
            { { kRight.device, { 0, 0, 1280, 1024 } }, { kLeft.device, { -1024, 100, 1024, 768 } } }, { kLeft, kRight }, { 0, 0 } },
        OriginCase { "UnknownNewPrimaryKeepsTheOrigin", { 5, 6 }, { kLeft }, { { L"\\\\.\\DISPLAY9", { 0, 0, 800, 600 } } }, { 5, 6 } },
        OriginCase { "NoMonitorsKeepTheOrigin", { 5, 6 }, { kLeft }, {}, { 5, 6 } }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace ondessa::platform::win32
