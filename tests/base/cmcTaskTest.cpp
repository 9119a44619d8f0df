/*
 * Tests cmcTask, a repeating task driven by Qt's event loop, and OneShotTimer, a deadline read
 * against a replaceable clock. Tasks are ticked by pumping events or by calling Tick directly, and
 * the tests expect a handler to be able to stop or reschedule its own task, delete its owner, or
 * stop another task. A nested tick while the handler is still running is ignored. OneShotTimer
 * stays armed after it runs out until it is stopped or started again.
 */
#include "base/OneShotTimer.h"
#include "base/cmcTask.h"
#include "support/QtTestApp.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

class cmcTaskTest : public testing::Test {
protected:
    // Timers need the Qt application object, so every test creates it first if needed.
    void SetUp() override { EnsureQtApp(); }
};

TEST_F(cmcTaskTest, IntervalRulesAndStoppedResult) {
    cmcTask task;
    EXPECT_TRUE(task.IsStopped());
    // SetInterval returns true only for -1, the value that leaves the task stopped; 0 keeps it
    // running.
    EXPECT_FALSE(task.SetInterval(0)) << "0 runs at the shortest period";
    EXPECT_FALSE(task.IsStopped());
    EXPECT_EQ(task.Interval(), 0);
    EXPECT_TRUE(task.SetInterval(-1));
    EXPECT_TRUE(task.IsStopped());
    EXPECT_FALSE(task.SetInterval(50));
    task.Stop();
    EXPECT_TRUE(task.IsStopped());
    EXPECT_FALSE(task.HasHandler());
}

TEST_F(cmcTaskTest, TicksCallTheHandlerWithItsDataUntilStopped) {
    cmcTask task;
    int count = 0;
    task.SetHandler([](void* data, cmcTask&) { ++*static_cast<int*>(data); }, &count);
    task.SetInterval(0);
    // Five ticks must arrive within 2000 ms of pumping.
    ASSERT_TRUE(PumpEventsUntil([&] { return count >= 5; }, 2000));
    task.SetInterval(-1);
    const int after = count;
    // No tick in 30 ms of events after SetInterval(-1) shows the task stopped.
    PumpEventsFor(30);
    EXPECT_EQ(count, after);

    // No handler: ticks do nothing (and do not crash).
    cmcTask empty;
    empty.SetInterval(0);
    PumpEventsFor(10);
    empty.Tick();
}

TEST_F(cmcTaskTest, NestedTickWhileTheHandlerRunsDoesNothing) {
    cmcTask task;
    int depth = 0, maxDepth = 0, calls = 0;
    // The handler may also take only the task, without a data pointer.
    task.SetHandler([&](cmcTask&) {
        ++calls;
        maxDepth = std::max(maxDepth, ++depth);
        if (calls == 1) {
            // A nested event loop (as a message box runs) lets timer ticks through.
            PumpEventsFor(30);
            task.Tick();
        }
        --depth;
    });
    task.SetInterval(1);
    ASSERT_TRUE(PumpEventsUntil([&] { return calls >= 3; }, 2000));
    task.SetInterval(-1);
    // Calling Tick and pumping events from inside the first call never nests the handler, and the
    // third call shows that ticking goes on afterwards.
    EXPECT_EQ(maxDepth, 1);
}

TEST_F(cmcTaskTest, HandlerMayStopOrRescheduleItsOwnTask) {
    cmcTask task;
    int calls = 0;
    task.SetHandler([&](cmcTask& self) {
        ++calls;
        if (calls == 1) self.SetInterval(5);
        if (calls == 3) self.Stop();  // clears the running handler itself
    });
    task.SetInterval(0);
    PumpEventsFor(100);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(task.IsStopped());
    EXPECT_FALSE(task.IsBusy());
    // After stopping itself inside its handler, the task is idle with interval -1.
    EXPECT_EQ(task.Interval(), -1);
}

TEST_F(cmcTaskTest, OwnerDestroyedFromInsideTheHandler) {
    struct Owner {
        cmcTask task;
        int* ticks;
    };
    int ticks = 0;
    auto* owner = new Owner{{}, &ticks};
    owner->task.SetHandler([](void* data, cmcTask&) {
        auto* o = static_cast<Owner*>(data);
        ++*o->ticks;
        delete o;  // the owner goes away while its task's handler runs
    }, owner);
    owner->task.SetInterval(0);
    PumpEventsFor(30);
    // Exactly one tick: nothing runs for the task once its owner is deleted inside the handler.
    EXPECT_EQ(ticks, 1);
}

TEST_F(cmcTaskTest, HandlerMayStopAnotherTask) {
    cmcTask a, b;
    int bCalls = 0;
    b.SetHandler([&](cmcTask&) { ++bCalls; });
    a.SetHandler([&](cmcTask&) { b.Stop(); });
    a.Tick();
    b.Tick();
    // b's own Tick does nothing after a's handler has stopped b.
    EXPECT_EQ(bCalls, 0);
    EXPECT_TRUE(b.IsStopped());
}

TEST(OneShotTimer, ArmsRunsOutAndRestarts) {
    int64_t now = 1000;
    // The clock is replaced so milliseconds move only when the test adds to now.
    OneShotTimer::SetClockSource([&] { return now; });
    OneShotTimer t;
    EXPECT_FALSE(t.IsRunning());
    EXPECT_FALSE(t.HasRunOut());
    t.Start(250);
    EXPECT_TRUE(t.IsRunning());
    now += 249;
    EXPECT_FALSE(t.HasRunOut());
    // 249 of 250 ms have passed, so 1 ms remains.
    EXPECT_EQ(t.RemainingMs(), 1);
    now += 1;
    EXPECT_TRUE(t.HasRunOut());
    EXPECT_TRUE(t.IsRunning()) << "still armed after running out";
    t.Start(100);  // re-arming restarts from now
    EXPECT_FALSE(t.HasRunOut());
    now += 100;
    EXPECT_TRUE(t.HasRunOut());
    t.Stop();
    EXPECT_FALSE(t.IsRunning());
    EXPECT_FALSE(t.HasRunOut());
    // Restores the real clock for the tests that follow.
    OneShotTimer::SetClockSource(nullptr);
}

TEST(OneShotTimer, RealClockIsMonotonic) {
    OneShotTimer t;
    t.Start(0);
    EXPECT_TRUE(t.HasRunOut());
    t.Start(60000);
    EXPECT_FALSE(t.HasRunOut());
    // Leaves 1 s of slack for a slow run.
    EXPECT_GT(t.RemainingMs(), 59000);
}
