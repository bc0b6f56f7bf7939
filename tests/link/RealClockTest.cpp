// The real clock: a wrapping millisecond count, and single-shot timers run by the event loop of
// the thread that set them.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <vector>

#include "link/Clock.h"
#include "support/CoreTestApp.h"

namespace pellicor {
namespace {

// Runs the event loop until done() holds, for at most five seconds.
template <typename Done>
bool ProcessEventsUntil(Done done) {
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents();
    return done();
}

TEST(RealClock, SleepMovesTheTickCount) {
    RealClock clock;
    const std::uint32_t before = clock.nowMs();
    clock.sleepMs(3);
    EXPECT_GE(clock.nowMs() - before, 3u);
}

TEST(RealClock, TimersRunFromTheEventLoopInOrderUnlessCancelled) {
    test::CoreTestApp();
    RealClock clock;
    std::vector<int> ran;
    clock.callAfter(0, [&] { ran.push_back(1); });
    const auto cancelled = clock.callAfter(0, [&] { ran.push_back(2); });
    clock.callAfter(0, [&] { ran.push_back(3); });
    clock.cancel(cancelled);
    clock.cancel(cancelled);  // a second cancel, like an unknown id, does nothing
    clock.cancel(12345);
    EXPECT_TRUE(ran.empty()) << "timers never run before the event loop does";

    ASSERT_TRUE(ProcessEventsUntil([&] { return ran.size() >= 2; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST(RealClock, ATimerMaySetTheNextOne) {
    test::CoreTestApp();
    RealClock clock;
    int runs = 0;
    std::function<void()> again = [&] {
        if (++runs < 3)
            clock.callAfter(1, again);
    };
    clock.callAfter(1, again);
    EXPECT_TRUE(ProcessEventsUntil([&] { return runs == 3; }));
}

TEST(RealClock, PendingTimersDieWithTheClock) {
    test::CoreTestApp();
    bool ran = false;
    {
        RealClock clock;
        clock.callAfter(0, [&] { ran = true; });
    }
    // A timer set after it, on a clock that lives, shows that the event loop has had its turn.
    RealClock other;
    bool sentinel = false;
    other.callAfter(0, [&] { sentinel = true; });
    ASSERT_TRUE(ProcessEventsUntil([&] { return sentinel; }));
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace pellicor
