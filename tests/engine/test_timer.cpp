// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "engine_fixture.h"

using namespace engine;
using namespace enginetest;

// Steps the runtime's timers through simulated time and checks how often, and at what clock
// reading, their callbacks run. Each test registers callbacks with performWithDelay, moves time on
// with advance (milliseconds) or ticks (whole ticks), then compares the counters those callbacks
// wrote. The callbacks hold references to test locals, so a local has to stay in scope for as long
// as its timer may still fire.
class TimerTest : public EngineTest {};

TEST_F(TimerTest, FiresOnFirstTickAtOrAfterDelayWithCount) {
  std::vector<std::pair<int, double>> fired;
  rt().timers().performWithDelay(
      100,
      [&](int n) {
        fired.push_back({n, rt().clock().now()});
      },
      3);
  advance(1000);
  ASSERT_EQ(fired.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(fired[i].first, i + 1);
    EXPECT_NEAR(fired[i].second, 100.0 * (i + 1), 1e-6);  // 3 ticks each at 30 ticks/s
  }
}

TEST_F(TimerTest, EndlessForZeroAndMinusOne) {
  for (int iterations : {0, -1}) {
    int count = 0;
    auto t = rt().timers().performWithDelay(
        kTickMs, [&](int) { ++count; }, iterations);
    ticks(50);
    EXPECT_EQ(count, 50) << iterations;
    EXPECT_TRUE(t->isActive());
    t->cancel();
    ticks(5);
    EXPECT_EQ(count, 50);
    EXPECT_FALSE(t->isActive());
  }
}

TEST_F(TimerTest, ShortDelayFiresAtMostOnceATick) {
  int count = 0;
  // About 33 periods of 1 ms fit in a tick, but 10 ticks give just 10 calls: missed periods are
  // not made up.
  rt().timers().performWithDelay(
      1, [&](int) { ++count; }, 0);
  ticks(10);
  EXPECT_EQ(count, 10);
}

TEST_F(TimerTest, PauseKeepsTheRemainingTime) {
  int fired = 0;
  double at = 0;
  auto t = rt().timers().performWithDelay(500, [&](int) {
    ++fired;
    at = rt().clock().now();
  });
  advance(200);
  t->pause();
  EXPECT_TRUE(t->isPaused());
  // The clock runs on while the timer is paused, so this second counts in the expected time below.
  advance(1000);
  EXPECT_EQ(fired, 0);
  t->resume();
  advance(1000);
  EXPECT_EQ(fired, 1);
  // 200 ms before the pause + 300 ms after it, give or take a tick.
  EXPECT_NEAR(at, 200 + 1000 + 300, kTickMs + 1e-6);
}

TEST_F(TimerTest, PauseAfterItFiredDoesNothing) {
  auto t = rt().timers().performWithDelay(10, [](int) {});
  ticks(2);
  EXPECT_FALSE(t->isActive());
  t->pause();
  EXPECT_FALSE(t->isPaused());
}

TEST_F(TimerTest, CancelFromInsideCallbacksIsSafe) {
  // Declared first because the lambda captures both by reference. other is still null when self is
  // registered, but is filled before the first tick runs.
  std::shared_ptr<Timer> self, other;
  int selfCount = 0, otherCount = 0;
  self = rt().timers().performWithDelay(
      kTickMs,
      [&](int n) {
        ++selfCount;
        if (n == 2) {
          self->cancel();
          other->cancel();
        }
      },
      0);
  other = rt().timers().performWithDelay(
      kTickMs, [&](int) { ++otherCount; }, 0);
  ticks(10);
  EXPECT_EQ(selfCount, 2);
  EXPECT_EQ(otherCount, 1);  // cancelled before its turn in the second tick
  EXPECT_EQ(rt().timers().activeCount(), 0u);
}

TEST_F(TimerTest, TimerMadeInsideACallbackCountsFromThen) {
  double at = -1;
  // The inner delay starts at the outer firing, at 100 ms, so it is due at 200. Neither call gives
  // a count, so each timer fires once and at is not overwritten later.
  rt().timers().performWithDelay(
      100, [&](int) { rt().timers().performWithDelay(100, [&](int) { at = rt().clock().now(); }); });
  advance(500);
  EXPECT_NEAR(at, 200, 1e-6);
}

TEST_F(TimerTest, PauseAllAndResumeAll) {
  int a = 0, b = 0;
  rt().timers().performWithDelay(
      100, [&](int) { ++a; }, 0);
  rt().timers().performWithDelay(
      200, [&](int) { ++b; }, 0);
  rt().timers().pauseAll();
  advance(1000);
  EXPECT_EQ(a + b, 0);
  rt().timers().resumeAll();
  advance(400);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 2);
  rt().timers().cancelAll();
  EXPECT_EQ(rt().timers().activeCount(), 0u);
}
