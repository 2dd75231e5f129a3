// When the splash ends, on virtual time.
#include "app/server/views/splash_sequence.h"
#include "support/fake_timer_service.h"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::sessionviews::SplashSequence;

// Runs the splash on a fake clock and records when its end callback fires and how often. Start-up
// and the animation report through timers on that clock, and the jump to 20 s passes both. In the
// 10000 ms row the callback comes at 6000, and the late start-up report must not cause a second
// one.
TEST(SessionSplash, EndsAtTheLaterOfIntroAndStartUpWithinTheCap)
{
    const struct {
        const char* name;
        bool reduced;
        int startupMs;  // when the start-up work ends (success or failure alike)
        qint64 doneAt;
    } cases[] = {
        {"quick start-up waits for the 2 s intro", false, 300, 2000},
        {"reduced motion with quick start-up", true, 100, 400},
        {"slow start-up is cut at 6 s", false, 10000, 6000},
        {"start-up after the intro", false, 3000, 3000},
    };
    for (const auto& c : cases) {
        test::FakeTimerService timers;
        qint64 doneAt = -1;
        int calls = 0;
        SplashSequence s(timers, [&] {
            doneAt = timers.now();
            ++calls;
        });
        s.startIntro(c.reduced);
        s.startIntro(!c.reduced);  // later calls change nothing
        auto startup = timers.singleShot(c.startupMs, [&] { s.startupEnded(); });
        auto animation = timers.singleShot(SplashSequence::kIntroMs, [&] { s.introAnimationEnded(); });
        timers.advance(20000);
        EXPECT_EQ(doneAt, c.doneAt) << c.name;
        EXPECT_EQ(calls, 1) << c.name;
    }
}

TEST(SessionSplash, RemovedBeforeTheEndNeverCallsBack)
{
    test::FakeTimerService timers;
    int calls = 0;
    {
        // The inner scope destroys the sequence at 100 ms, before the 400 ms end of a reduced
        // intro. Its timers must go with it, or one would fire into a destroyed object.
        SplashSequence s(timers, [&] { ++calls; });
        s.startIntro(true);
        timers.advance(100);
    }
    EXPECT_EQ(timers.activeCount(), 0);
    timers.advance(20000);
    EXPECT_EQ(calls, 0);
}
