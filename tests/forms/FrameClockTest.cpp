// The frame clock on a virtual time: a stand-in display whose refreshes come on a fixed beat,
// a program that presents right after each wait, and counts of the steps shown in every second.

#include "platform/forms/FrameClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace ondessa::forms {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;
using platform::TimePoint;

nanoseconds periodOf(double hertz)
{
    return nanoseconds(std::llround(1e9 / hertz));
}

// Runs the pacing loop for `duration` from `start`: each step is presented `drawing` after the
// wait before it ended, the clock picks its refresh, the wait ends at that time (at once when it
// has passed). Returns the refreshes picked, one a step.
std::vector<TimePoint> run(FrameClock& clock, TimePoint start, nanoseconds duration, nanoseconds refresh,
    nanoseconds drawing = 2ms)
{
    std::vector<TimePoint> shown;
    TimePoint now = start;
    while (now < start + duration) {
        const TimePoint due = clock.nextStep(now + drawing, refresh);
        now = std::max(now + drawing, due);
        shown.push_back(due);
    }
    return shown;
}

// The fewest and most steps shown in any one-second window that starts at a step.
std::pair<long, long> stepsPerSecondRange(const std::vector<TimePoint>& shown)
{
    long fewest = 1 << 30, most = 0;
    for (auto first = shown.begin(); first != shown.end() && *first + 1s <= shown.back(); ++first) {
        const long count = std::lower_bound(first, shown.end(), *first + 1s) - first;
        fewest = std::min(fewest, count);
        most = std::max(most, count);
    }
    return { fewest, most };
}

struct RateCase {
    const char* name;
    double hertz;
    long refreshesPerStep; // 0: steps on the first refresh after each target
};

class FrameClockRate : public testing::TestWithParam<RateCase> { };

TEST_P(FrameClockRate, SixtyStepsInEverySecondOnTheDisplaysBeat)
{
    const RateCase& rate = GetParam();
    const nanoseconds refresh = periodOf(rate.hertz);
    FrameClock clock;
    const TimePoint start = TimePoint(1000s);
    const std::vector<TimePoint> shown = run(clock, start, 20s, refresh);

    const auto [fewest, most] = stepsPerSecondRange(shown);
    // Where a step lasts k refreshes the display's own rate sets the pace (59.94 at 59.94 Hz).
    const double expected = rate.refreshesPerStep > 0 ? rate.hertz / double(rate.refreshesPerStep) : 60;
    EXPECT_GE(fewest, std::floor(expected) - 2);
    EXPECT_LE(most, std::ceil(expected) + 2);
    const auto inTwentySeconds = std::upper_bound(shown.begin(), shown.end(), start + 20s) - shown.begin();
    EXPECT_NEAR(double(inTwentySeconds), 20 * expected, 2) << "the pace drifts";

    // Every step shows on a refresh of the display's beat, which the first step started.
    std::map<long long, int> stepsLasting; // refreshes between two steps -> how often
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const nanoseconds sinceStart = shown[i] - shown.front();
        EXPECT_EQ(sinceStart % refresh, 0ns) << "step " << i << " is off the beat";
        if (i > 0)
            ++stepsLasting[(shown[i] - shown[i - 1]) / refresh];
    }
    if (rate.refreshesPerStep > 0) {
        EXPECT_EQ(clock.refreshesPerStep(), rate.refreshesPerStep);
        ASSERT_EQ(stepsLasting.size(), 1u) << "steps of unequal length";
        EXPECT_EQ(stepsLasting.begin()->first, rate.refreshesPerStep);
    } else {
        EXPECT_EQ(clock.refreshesPerStep(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, FrameClockRate,
    testing::Values(RateCase { "Hz50", 50, 0 }, RateCase { "Hz59_94", 59.94, 1 }, RateCase { "Hz60", 60, 1 },
        RateCase { "Hz75", 75, 0 }, RateCase { "Hz119_88", 119.88, 2 }, RateCase { "Hz120", 120, 2 },
        RateCase { "Hz144", 144, 0 }, RateCase { "Hz165", 165, 0 }, RateCase { "Hz240", 240, 4 },
        RateCase { "Hz360", 360, 6 }),
    [](const testing::TestParamInfo<RateCase>& rate) { return std::string(rate.param.name); });

TEST(FrameClockTest, AnUnknownOrImpossibleRateIsASteadySixtyHertz)
{
    for (const nanoseconds refresh : { nanoseconds(0), nanoseconds(-5ms), nanoseconds(1), nanoseconds(1s) }) {
        FrameClock clock;
        const std::vector<TimePoint> shown = run(clock, TimePoint(1000s), 2s, refresh);
        for (std::size_t i = 1; i < shown.size(); ++i)
            ASSERT_NEAR(double((shown[i] - shown[i - 1]).count()), 1e9 / 60, 1) << "refresh " << refresh.count();
    }
}

TEST(FrameClockTest, BelowSixtyHertzSomeStepsNeedNoWait)
{
    FrameClock clock;
    const TimePoint start = TimePoint(1000s);
    std::vector<TimePoint> shown = run(clock, start, 2s, periodOf(50), 0ns);
    shown.erase(std::upper_bound(shown.begin(), shown.end(), start + 1s), shown.end());
    EXPECT_EQ(shown.size(), 60u);
    EXPECT_EQ(std::set<TimePoint>(shown.begin(), shown.end()).size(), 50u) << "50 refreshes carry the 60 steps of a second";
}

TEST(FrameClockTest, AStepMoreThanARefreshLateShowsAtOnceAndRestartsTheCountWithoutABurst)
{
    const nanoseconds refresh = periodOf(144);
    FrameClock clock;
    const std::vector<TimePoint> before = run(clock, TimePoint(1000s), 1s, refresh);
    // The program stalls for 300 ms after its last step.
    const TimePoint now = before.back() + 300ms;
    EXPECT_EQ(clock.nextStep(now, refresh), now);
    const std::vector<TimePoint> after = run(clock, now, 1s, refresh, 0ns);
    EXPECT_EQ(after.front() - now, 3 * refresh) << "the next step waits its whole length";
    for (std::size_t i = 1; i < after.size(); ++i)
        EXPECT_GE(after[i] - after[i - 1], 2 * refresh) << "a burst of steps after the stall, at step " << i;
    EXPECT_EQ((after.back() - now) % refresh, 0ns) << "the new beat starts at the late step";
}

TEST(FrameClockTest, AStepLessThanARefreshBehindKeepsTheCount)
{
    const nanoseconds refresh = periodOf(240);
    FrameClock clock;
    const std::vector<TimePoint> before = run(clock, TimePoint(1000s), 1s, refresh);
    // Drawing took most of a step: the next refresh of the count is still due.
    const TimePoint first = before.back() + 4 * refresh;
    EXPECT_EQ(clock.nextStep(before.back() + 15ms, refresh), first);
    // Behind its refresh by less than one: it shows at once, on the old count.
    const TimePoint second = first + 4 * refresh;
    EXPECT_EQ(clock.nextStep(second + refresh - 1us, refresh), second);
    // By more than one: at once, and the count starts from then.
    const TimePoint late = second + 4 * refresh + refresh + 1us;
    EXPECT_EQ(clock.nextStep(late, refresh), late);
    EXPECT_EQ(clock.nextStep(late, refresh), late + 4 * refresh);
}

TEST(FrameClockTest, ANewRateRestartsFromTheLastRefreshWaitedFor)
{
    FrameClock clock;
    const TimePoint start = TimePoint(1000s);
    const std::vector<TimePoint> at60 = run(clock, start, 1s, periodOf(60));
    const std::vector<TimePoint> at144 = run(clock, at60.back(), 2s, periodOf(144));
    EXPECT_EQ(clock.period(), periodOf(144));
    EXPECT_EQ(at144.front() - at60.back(), 3 * periodOf(144)) << "the first step at the new rate";
    for (const TimePoint& at : at144)
        EXPECT_EQ((at - at60.back()) % periodOf(144), 0ns) << "off the new beat";
    std::vector<TimePoint> all = at60;
    all.insert(all.end(), at144.begin(), at144.end());
    const auto [fewest, most] = stepsPerSecondRange(all);
    EXPECT_GE(fewest, 58);
    EXPECT_LE(most, 62);
}

} // namespace
} // namespace ondessa::forms
