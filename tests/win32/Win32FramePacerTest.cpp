// The frame pacer against a stand-in clock and message queue: a frame's wait is made of bounded
// sleeps, the messages served as soon as one ends a sleep, and ends at the time asked for; while
// painting is paused it lasts until the runtime has events or painting resumes.

#include "platform/backends/win32/Win32FramePacer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ondessa::platform::win32 {
namespace {

using namespace std::chrono_literals;
using Clock = Win32FramePacer::Clock;

class StandInHost : public Win32FramePacer::Host {
public:
    Clock::time_point now() const override { return m_now; }
    bool sleep(std::chrono::nanoseconds atMost) override
    {
        sleeps.push_back(atMost);
        served.push_back(false);
        const bool message = wakeAfter < atMost; // a message wakes it early
        m_now += message ? wakeAfter : atMost;
        messages.push_back(message);
        return message;
    }
    bool serveMessages() override
    {
        if (!served.empty())
            served.back() = true;
        if (whenServed)
            whenServed();
        return eventsWaiting;
    }
    void advance(std::chrono::nanoseconds by) { m_now += by; }

    std::vector<std::chrono::nanoseconds> sleeps;
    std::vector<bool> served; // per sleep: were messages served after it
    std::vector<bool> messages; // per sleep: did a message end it
    std::chrono::nanoseconds wakeAfter = 24h;
    bool eventsWaiting = false;
    std::function<void()> whenServed;

private:
    Clock::time_point m_now = Clock::time_point(1000s);
};

struct WaitCase {
    const char* name;
    std::chrono::nanoseconds wait;
    std::chrono::nanoseconds wakeAfter; // how soon messages wake each sleep
};

class Win32FramePacerWait : public testing::TestWithParam<WaitCase> { };

TEST_P(Win32FramePacerWait, WaitsUntilTheDueTimeInBoundedSleepsServingMessagesAfterEach)
{
    StandInHost host;
    host.wakeAfter = GetParam().wakeAfter;
    Win32FramePacer pacer(host);
    const Clock::time_point due = host.now() + GetParam().wait;

    EXPECT_EQ(pacer.waitUntil(due), due);
    EXPECT_EQ(host.now(), due);
    ASSERT_FALSE(host.sleeps.empty());
    for (std::size_t i = 0; i < host.sleeps.size(); ++i) {
        EXPECT_LE(host.sleeps[i], Win32FramePacer::kLongestSleep) << "sleep " << i;
        EXPECT_EQ(host.served[i], host.messages[i]) << "sleep " << i << ": messages served only when one came";
    }

    // A time already past: no wait.
    host.sleeps.clear();
    host.advance(1ms);
    EXPECT_EQ(pacer.waitUntil(due), host.now());
    EXPECT_TRUE(host.sleeps.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Win32FramePacerWait,
    testing::Values(WaitCase { "OneRefreshAtSixtyHertz", 16'666'667ns, 24h }, WaitCase { "OneSecond", 1s, 24h },
        WaitCase { "MessagesWakeEveryTwoMilliseconds", 16'666'667ns, 2ms }),
    [](const testing::TestParamInfo<WaitCase>& testCase) { return std::string(testCase.param.name); });

TEST(Win32FramePacerTest, PausedItWaitsInBoundedSleepsUntilTheRuntimeHasEvents)
{
    StandInHost host;
    Win32FramePacer pacer(host);
    EXPECT_FALSE(pacer.setPaused(Win32FramePacer::kDisplayOff, true));
    EXPECT_FALSE(pacer.painting());
    int serves = 0;
    host.whenServed = [&] { host.eventsWaiting = ++serves >= 40; };
    pacer.waitUntil(host.now() + 16ms);
    EXPECT_EQ(serves, 40);
    for (std::chrono::nanoseconds sleep : host.sleeps)
        EXPECT_LE(sleep, Win32FramePacer::kLongestSleep);

    // Events already waiting: back at once.
    const std::size_t sleeps = host.sleeps.size();
    pacer.waitUntil(host.now() + 16ms);
    EXPECT_EQ(host.sleeps.size(), sleeps);
}

TEST(Win32FramePacerTest, PaintingResumesOnlyWhenEveryReasonHasGone)
{
    StandInHost host;
    Win32FramePacer pacer(host);
    EXPECT_FALSE(pacer.setPaused(Win32FramePacer::kSessionLocked, true));
    EXPECT_FALSE(pacer.setPaused(Win32FramePacer::kDisplayOff, true));
    EXPECT_FALSE(pacer.setPaused(Win32FramePacer::kDisplayOff, false));
    EXPECT_FALSE(pacer.painting());
    // Unlocked while a paused wait serves messages: the wait ends.
    host.whenServed = [&] { EXPECT_TRUE(pacer.setPaused(Win32FramePacer::kSessionLocked, false)); host.whenServed = nullptr; };
    pacer.waitUntil(host.now() + 16ms);
    EXPECT_TRUE(pacer.painting());
    EXPECT_FALSE(pacer.setPaused(Win32FramePacer::kSessionDisconnected, false)) << "nothing to resume";
}

TEST(Win32FramePacerTest, TheDisplayGoingOffEndsAFramesWait)
{
    StandInHost host;
    Win32FramePacer pacer(host);
    host.wakeAfter = 5ms; // a message: the display goes off
    host.whenServed = [&] { pacer.setPaused(Win32FramePacer::kDisplayOff, true); };
    pacer.waitUntil(host.now() + 1s);
    EXPECT_EQ(host.sleeps.size(), 1u) << "it went on waiting for a frame nobody sees";
}

} // namespace
} // namespace ondessa::platform::win32
