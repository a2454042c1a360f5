// Which idle polls look at an event source: a loop polling back to back reads the clock on a few
// turns only, and looks at the source at most once a millisecond, yet at once after work.

#include "platform/core/IdlePolls.h"

#include <gtest/gtest.h>

namespace ondessa::platform {
namespace {

using namespace std::chrono_literals;

TEST(IdlePollsTest, AnIdleLoopLooksAtMostOnceAMillisecondAndReadsTheClockOnFewTurns)
{
    IdlePolls polls;
    IdlePolls::Clock::time_point now(1000s);
    int clockReads = 0, looks = 0;
    const auto poll = [&] { return polls.due([&] { ++clockReads; return now; }); };

    EXPECT_TRUE(poll()) << "the first poll looks";
    ++looks;
    // 10 ms of polls, a thousand a millisecond.
    for (int turn = 0; turn < 10'000; ++turn) {
        now += 1us;
        looks += poll();
    }
    EXPECT_LE(looks, 11);
    EXPECT_GE(looks, 9) << "a look is due every millisecond";
    EXPECT_LT(clockReads, 10'000 / IdleTurns::kStride + IdleTurns::kEagerTurns + 2);

    // After work, the next poll reads the clock and looks once the interval has passed.
    now += 2ms;
    polls.busy();
    const int readsBefore = clockReads;
    EXPECT_TRUE(poll());
    EXPECT_EQ(clockReads, readsBefore + 1);
    EXPECT_FALSE(poll()) << "looked within the millisecond again";
}

} // namespace
} // namespace ondessa::platform
