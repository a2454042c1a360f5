// The forms runtime's own rules: unhandled errors, pacing, and timers.

#include "platform/backend/DisplayFailure.h"
#include "platform/backends/headless/HeadlessBackend.h"
#include "platform/backends/headless/HeadlessSystemServices.h"
#include "platform/forms/Form.h"
#include "platform/forms/Label.h"
#include "platform/forms/Timer.h"
#include "platform/forms/Vb.h"
#include "tests/support/TestIdentity.h"

#include <gtest/gtest.h>

namespace ondessa::forms {
namespace {

// Runs small programs and single passes on a headless display to pin down how the runtime ends a
// program, opens its display, paces frames and serves timers. Tests move the backend's clock or
// queue events at a numbered pass, let the runtime work through doEvents() or run(), then read the
// backend's records and counters. run() turns a program's end into a status that the test can
// check. The fixture declares the backend and services before the runtime built on them, so they
// also outlive it.
class RuntimeTest : public testing::Test {
protected:
    platform::HeadlessBackend backend;
    platform::HeadlessSystemServices services;
    Runtime runtime { backend, services, testing_support::testIdentity(), "" };
};

// A run-time error, or memory running out, closes the program's windows, shows the message and
// ends with status 1 instead of aborting.
class RuntimeErrorTest : public RuntimeTest, public testing::WithParamInterface<void (*)()> {
public:
    // What the program has shown when the error strikes.
    static Form& window()
    {
        // Made on the first call and shared by both error cases and the given-window test, so the
        // form outlives each test's Runtime. Those tests end by checking that it is unloaded.
        static Form form({ .borderStyle = BorderStyle::None, .client = { 0, 0, 1500, 1500 } });
        return form;
    }
    static void showThenHideTheCursor()
    {
        window().Show();
        // Hidden on purpose, so that a visible cursor after run() proves the error path brought it
        // back.
        Runtime::current().windowSystem().setCursorVisible(false);
    }
};

TEST_P(RuntimeErrorTest, AnUnhandledErrorIsShownThenTheProgramEndsWithStatusOne)
{
    std::string title;
    // The box has to be read and answered from inside run(), which does not return while it is
    // open. By the second pass the box is the newest window, so its title is copied and the Return
    // key that closes it is queued there.
    backend.atPass(2, [&](platform::HeadlessBackend& display) {
        title = display.window(display.lastWindow())->description.title;
        display.queueEvent(platform::KeyEvent { display.lastWindow(), platform::kKeyReturn, true, 0 });
    });
    const int status = runtime.run(GetParam());
    EXPECT_EQ(status, 1);
    EXPECT_EQ(title, "someprogram") << "the box is titled with the program's name";
    EXPECT_TRUE(backend.window(backend.lastWindow())->destroyed);
    EXPECT_FALSE(window().isLoaded()) << "the program's own window went first";
    EXPECT_TRUE(backend.cursorVisible());
}

// The unary plus turns each lambda into the plain function pointer the parameter type asks for.
// Names go by position, and every index after 0 gives \"OutOfMemory\", so a third case needs a
// name of its own here.
INSTANTIATE_TEST_SUITE_P(Errors, RuntimeErrorTest,
    testing::Values(
        +[] {
            RuntimeErrorTest::showThenHideTheCursor();
            throw RuntimeError::overflow();
        },
        +[] {
            RuntimeErrorTest::showThenHideTheCursor();
            throw std::bad_alloc();
        }),
    [](const auto& instance) { return instance.index == 0 ? "Overflow" : "OutOfMemory"; });

// In a window another program gives (a screen-saver daemon's), a box would open underneath it
// where nobody can close it: the message goes to stderr only.
TEST(RuntimeGivenWindowTest, AnUnhandledErrorShowsNoBoxAndEndsWithStatusOne)
{
    platform::HeadlessBackend backend({ .fullScreenWindowGiven = true });
    platform::HeadlessSystemServices services;
    Runtime runtime { backend, services, testing_support::testIdentity(), "" };
    testing::internal::CaptureStderr();
    const int status = runtime.run([] {
        RuntimeErrorTest::showThenHideTheCursor();
        throw RuntimeError::overflow();
    });
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find("Run-time error '6'"), std::string::npos) << errors;
    EXPECT_EQ(backend.window(backend.lastWindow())->description.title, "") << "a box was opened";
    EXPECT_FALSE(RuntimeErrorTest::window().isLoaded());
}

// A termination signal ends the program at once, as its own End would (status 0).
TEST_F(RuntimeTest, ATerminationRequestEndsTheProgramAtOnce)
{
    struct Window : Form {
        Window() : Form({ .borderStyle = BorderStyle::None, .client = { 0, 0, 1500, 1500 } }) { }
    };
    // The program below loops forever, so this event is what lets run() return. It is queued at
    // pass 3, and the limit of 4 passes leaves room for one more at most.
    backend.atPass(3, [](platform::HeadlessBackend& display) { display.queueEvent(platform::TerminationRequestedEvent {}); });
    const int status = runtime.run([] {
        Runtime::current().defaultInstance<Window>().Show();
        for (;;)
            DoEvents();
    });
    EXPECT_EQ(status, 0);
    EXPECT_LE(backend.passes(), 4u);
}

TEST(RuntimeDisplayTest, TheDisplayOpensOnlyWhenNeededAndItsFailureEndsWithStatusOne)
{
    int opened = 0;
    platform::HeadlessBackend backend;
    platform::HeadlessSystemServices services;
    {
        // The callback stands in for a ready platform, so the count shows whether the runtime
        // asked for one. The block destroys this runtime before the count is checked and before
        // the next one is made.
        Runtime runtime(
            [&]() -> RuntimePlatform {
                ++opened;
                return { backend, services };
            },
            testing_support::testIdentity(), "/p");
        EXPECT_EQ(runtime.run([] { }), 0);
    }
    EXPECT_EQ(opened, 0) << "a program that opens no window opened the display";

    Runtime failing([]() -> RuntimePlatform { throw platform::DisplayFailure("no display here"); },
        testing_support::testIdentity(), "/s");
    testing::internal::CaptureStderr();
    // Asking for a previous instance is what makes the runtime call its opener, whose exception
    // then surfaces inside run().
    const int status = failing.run([] { (void)Runtime::current().previousInstance(); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "no display here\n");
    EXPECT_EQ(status, 1);
}

TEST_F(RuntimeTest, DoEventsWaitsForARefreshOnlyAfterPresentingSomething)
{
    Form form({ .borderStyle = BorderStyle::None, .client = { 0, 0, 1500, 1500 }, .autoRedraw = true });
    form.Show();
    runtime.doEvents();
    EXPECT_EQ(backend.framesWaited(), 1) << "the first pass presents the new window";
    for (int i = 0; i < 100; ++i)
        runtime.doEvents();
    EXPECT_EQ(backend.framesWaited(), 1) << "idle passes return at once";
    form.Line(0, 0, 300, 300, LineShape::FilledBox, 0x000000FF);
    runtime.doEvents();
    EXPECT_EQ(backend.framesWaited(), 2);
    EXPECT_EQ(backend.presents().back().area, (graphics::Rect { 0, 0, 21, 21 })) << "only the changed box is presented";
}

// An animation that draws on every pass takes 60 steps a second whatever the display's rate,
// and follows a rate that changes while it runs.
TEST_F(RuntimeTest, AnAnimationTakesSixtyStepsASecondAtTheDisplaysRefresh)
{
    Form form({ .borderStyle = BorderStyle::None, .client = { 0, 0, 1500, 1500 }, .autoRedraw = true });
    form.Show();
    // Each pass must draw, because a pass with nothing to present does not wait and would not
    // count as a step. The box moves one pixel a step and wraps after 100: at 130 frames x is 30 *
    // 15 = 450, pixel 30.
    const auto stepsInOneSecond = [&] {
        const int before = backend.framesWaited();
        const platform::TimePoint end = backend.now() + std::chrono::seconds(1);
        while (backend.now() < end) {
            const float x = float(backend.framesWaited() % 100 * 15);
            form.Line(x, 0, x + 15, 15, LineShape::FilledBox, 0x00FFFFFF);
            runtime.doEvents();
        }
        return backend.framesWaited() - before;
    };
    // 144 / 60 is 2.4, so no fixed number of refreshes a step gives 60 and the steps must vary in
    // length. At 240 Hz each step is exactly 4 refreshes, which the last two waits confirm.
    backend.changeRefreshPeriod(std::chrono::nanoseconds(6'944'444)); // 144 Hz
    EXPECT_NEAR(stepsInOneSecond(), 60, 1);
    backend.changeRefreshPeriod(std::chrono::nanoseconds(4'166'667)); // 240 Hz
    EXPECT_NEAR(stepsInOneSecond(), 60, 1);
    const auto& waits = backend.refreshesWaited();
    EXPECT_EQ(waits.back() - waits[waits.size() - 2], std::chrono::nanoseconds(4 * 4'166'667)) << "four refreshes a step";
}

// A form whose timer counts its ticks. The timer is declared last, so the counters its handler
// changes are set up before it and it is destroyed before them and the Form it belongs to.
class TickingForm : public Form {
public:
    TickingForm()
        : Form({ .client = { 0, 0, 1500, 1500 } })
        , timer(*this, "Timer1", { .interval = 1000 }, [this] { onTick(); })
    {
    }
    int ticks = 0;
    bool nested = false;

private:
    void onTick()
    {
        ++ticks;
        if (ticks == 1) {
            // A handler that yields while its next tick is already due is not entered again.
            static_cast<platform::HeadlessBackend&>(Runtime::current().windowSystem()).advanceClock(std::chrono::seconds(5));
            DoEvents();
            // Had DoEvents() entered the handler again, the inner call would have raised ticks to
            // 2 by now.
            nested = ticks > 1;
        }
    }
    Timer timer;
};

TEST_F(RuntimeTest, ATimerTicksEveryIntervalAndNeverInsideItsOwnHandler)
{
    TickingForm form;
    form.Load();
    runtime.doEvents();
    EXPECT_EQ(form.ticks, 0);
    backend.advanceClock(std::chrono::milliseconds(999));
    runtime.doEvents();
    EXPECT_EQ(form.ticks, 0);
    backend.advanceClock(std::chrono::milliseconds(1));
    runtime.doEvents();
    EXPECT_EQ(form.ticks, 1);
    EXPECT_FALSE(form.nested);
    // The handler moved the clock on by 5 seconds, five intervals, yet missed ticks do not pile
    // up: this pass brings ticks to 2 and the next leaves it there.
    runtime.doEvents();
    EXPECT_EQ(form.ticks, 2) << "the tick that came due meanwhile follows, once";
    runtime.doEvents();
    EXPECT_EQ(form.ticks, 2);
}

TEST_F(RuntimeTest, ATimerStopsWhenItsFormUnloadsAndCountsAfreshWhenItLoadsAgain)
{
    TickingForm form;
    form.Load();
    // These 600 ms must not carry over. If they did, the timer would fire 400 ms after the second
    // Load(), and the check at 999 ms would find a tick.
    backend.advanceClock(std::chrono::milliseconds(600));
    form.Unload();
    backend.advanceClock(std::chrono::seconds(5));
    runtime.doEvents();
    EXPECT_EQ(form.ticks, 0) << "an unloaded form's timer ticked";

    form.Load();
    backend.advanceClock(std::chrono::milliseconds(999));
    runtime.doEvents();
    EXPECT_EQ(form.ticks, 0) << "the interval counts from the new load";
    backend.advanceClock(std::chrono::milliseconds(1));
    runtime.doEvents();
    EXPECT_EQ(form.ticks, 1);
}

TEST_F(RuntimeTest, ALongIdleLoopReadsTheClockOnAFewTurnsYetServesADueTimerWithinThem)
{
    TickingForm form;
    form.Load();
    backend.advanceClock(std::chrono::seconds(1));
    runtime.doEvents();
    runtime.doEvents();
    ASSERT_EQ(form.ticks, 2) << "the first tick's handler let the second come due";

    // A frame's worth of the saver's loop: 501 turns with nothing to do but a timer to watch.
    const int readsBefore = backend.clockReads();
    // With fewer than 40 reads in 501 turns, the clock is read less than once in 12 turns on
    // average. At least one read is required too, or a due timer would go unnoticed.
    for (int turn = 0; turn <= 500; ++turn)
        runtime.doEvents();
    const int reads = backend.clockReads() - readsBefore;
    EXPECT_GT(reads, 0);
    EXPECT_LT(reads, 40) << "the clock was read on most idle turns";

    // Due deep in a long idle run: served within one stride of turns.
    backend.advanceClock(std::chrono::seconds(1));
    // The clock stands at the due time throughout, so the tick must come within kStride turns. The
    // loop stops as soon as it does, since the next check needs the turn right after a served one.
    for (unsigned turn = 0; turn < platform::IdleTurns::kStride && form.ticks == 2; ++turn)
        runtime.doEvents();
    EXPECT_EQ(form.ticks, 3);
    // Right after something was served the next turn reads the clock again.
    backend.advanceClock(std::chrono::seconds(1));
    runtime.doEvents();
    EXPECT_EQ(form.ticks, 4);
}

// The form has no timer and no event is queued, so nothing could ever end the wait. The exception
// makes such a test fail at once.
TEST_F(RuntimeTest, AWaitWithNothingToComeFailsInsteadOfHanging)
{
    Form form({ .client = { 0, 0, 1500, 1500 } });
    form.Show();
    EXPECT_THROW(runtime.runEventLoop(), std::logic_error);
}

} // namespace
} // namespace ondessa::forms

namespace ondessa::forms {
namespace {

// The label covers pixels 10 to 49 across and 10 to 29 down, so (15, 15) is under it and (2, 2) is
// not. It is public so that the test can hide it.
class LabelledImageForm : public Form {
public:
    LabelledImageForm()
        : Form({ .borderStyle = BorderStyle::None, .client = { 0, 0, 1500, 1500 }, .autoRedraw = true })
        , label(*this, "Label1", { .placement = { 150, 150, 600, 300 }, .caption = "", .backColor = 0x000000FF })
    {
    }
    Label label;
};

TEST_F(RuntimeTest, ControlsAreDrawnOverThePersistentImageAndLeaveNoTraceWhenHidden)
{
    LabelledImageForm form;
    form.Show();
    form.Line(0, 0, 1500, 1500, LineShape::FilledBox, 0x00FF0000); // blue everywhere
    runtime.doEvents();
    // A reference to the record's surface, not a copy, so the checks after the second doEvents()
    // see the new frame.
    const auto& shown = backend.window(form.hWnd())->presented;
    EXPECT_EQ(shown.pixel(15, 15), graphics::makePixel(255, 0, 0)) << "the red label over the image";
    EXPECT_EQ(shown.pixel(2, 2), graphics::makePixel(0, 0, 255));

    form.label.setVisible(false);
    runtime.doEvents();
    EXPECT_EQ(shown.pixel(15, 15), graphics::makePixel(0, 0, 255)) << "the image shows where the label was";
    EXPECT_EQ(form.Image().pixels().pixel(15, 15), graphics::makePixel(0, 0, 255)) << "the image never held the label";
}

} // namespace
} // namespace ondessa::forms
