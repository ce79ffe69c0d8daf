// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixture.h"

using namespace engine;
using namespace enginetest;

// Runs property and value tweens through simulated time and compares the numbers they produce with
// the expected interpolation. A test starts a tween with to, from or value, steps the clock with
// advance or ticks, and reads the object or the collected values. No tween here names an easing,
// and the halfway figures rely on the default being linear. The easing curves are checked
// separately, as plain functions without the fixture.
class TweenTest : public EngineTest {};

TEST(Easing, CurvesHitTheirEndsAndShape) {
  struct Case {
    Easing e;
    // The expected value at t = 0.5: OutQuad gives 1 - 0.5 * 0.5 = 0.75, and OutExpo gives 1 -
    // 2^-5 = 0.96875.
    double half;
  } cases[] = {{Easing::Linear, 0.5},
               {Easing::OutQuad, 0.75},
               {Easing::OutExpo, 1 - std::pow(2.0, -5)},
               {Easing::InQuad, 0.25},
               {Easing::InOutQuad, 0.5}};
  for (auto& c : cases) {
    EXPECT_DOUBLE_EQ(ease(c.e, 0), 0);
    // The bare formula 1 - 2^(-10t) would stop at about 0.999, so OutExpo has to reach 1 exactly
    // by other means.
    EXPECT_DOUBLE_EQ(ease(c.e, 1), 1);
    EXPECT_NEAR(ease(c.e, 0.5), c.half, 1e-12);
    EXPECT_DOUBLE_EQ(ease(c.e, 2), 1);  // clamped
  }
}

TEST_F(TweenTest, MovesPropertiesAndCompletesOnce) {
  auto r = Rect::create(nullptr, 0, 0, 10, 10);
  int done = 0;
  rt().tweens().to(r, {.x = 300, .alpha = 0, .rotation = 90}, {.time = 300, .onComplete = [&] { ++done; }});
  advance(100);  // three ticks of 33.3 ms
  EXPECT_NEAR(r->x, 100, 1e-6);
  EXPECT_NEAR(r->alpha, 2.0 / 3, 1e-6);
  advance(1000);
  EXPECT_DOUBLE_EQ(r->x, 300);
  EXPECT_DOUBLE_EQ(r->alpha, 0);
  EXPECT_DOUBLE_EQ(r->rotation, 90);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(rt().tweens().activeCount(), 0u);
}

TEST_F(TweenTest, StartValuesAreTakenAfterTheDelay) {
  auto r = Rect::create(nullptr, 0, 0, 10, 10);
  rt().tweens().to(r, {.x = 100}, {.time = 200, .delay = 200});
  advance(100);
  r->x = 50;  // moved by someone else during the delay
  advance(100);
  EXPECT_NEAR(r->x, 50, 1e-6);
  advance(100);
  // Halfway from 50 to 100. A start value taken at the call would have been 0 and given 50 here.
  EXPECT_NEAR(r->x, 75, 1e-6);
}

TEST_F(TweenTest, PauseHoldsAndResumeContinues) {
  auto r = Rect::create(nullptr, 0, 0, 10, 10);
  auto t = rt().tweens().to(r, {.y = 100}, {.time = 200});
  advance(100);
  t->pause();
  double held = r->y;
  advance(500);
  EXPECT_DOUBLE_EQ(r->y, held);
  t->resume();
  ticks(1);
  // The 500 ms pause adds nothing: 133.3 of 200 ms have run, so y is about 66.7.
  EXPECT_NEAR(r->y, 100 * (100 + kTickMs) / 200, 1e-6);
}

TEST_F(TweenTest, TagsCancelPauseAndResumeTogether) {
  auto a = Rect::create(nullptr, 0, 0, 10, 10), b = Rect::create(nullptr, 0, 0, 10, 10),
       c = Rect::create(nullptr, 0, 0, 10, 10);
  int completed = 0;
  auto done = [&] { ++completed; };
  rt().tweens().to(a, {.x = 100}, {.time = 100, .onComplete = done, .tag = "fish"});
  rt().tweens().to(b, {.x = 100}, {.time = 100, .onComplete = done, .tag = "fish"});
  rt().tweens().to(c, {.x = 100}, {.time = 100, .onComplete = done, .tag = "hud"});
  // Paused before the first tick, so a has not moved from 0 and only the "hud" tween can complete.
  rt().tweens().pauseTag("fish");
  advance(200);
  EXPECT_EQ(completed, 1);
  EXPECT_DOUBLE_EQ(a->x, 0);
  rt().tweens().resumeTag("fish");
  // 50 ms is not a whole number of ticks, so the checks below only ask that a stopped somewhere
  // between its ends.
  advance(50);
  rt().tweens().cancelTag("fish");
  advance(200);
  EXPECT_EQ(completed, 1);  // cancelled tweens never complete
  EXPECT_GT(a->x, 0);
  EXPECT_LT(a->x, 100);
}

TEST_F(TweenTest, RemovedOrDestroyedObjectStopsSilently) {
  auto r = Rect::create(nullptr, 0, 0, 10, 10);
  int done = 0;
  rt().tweens().to(r, {.x = 100}, {.time = 100, .onComplete = [&] { ++done; }});
  {
    // This object is removed before its tween has had a tick, and its last handle in the test ends
    // with the block. r covers the other case: removed in mid-tween while the test still holds it.
    auto gone = Rect::create(nullptr, 0, 0, 10, 10);
    rt().tweens().to(gone, {.x = 100}, {.time = 100, .onComplete = [&] { ++done; }});
    gone->removeSelf();
  }
  ticks(1);
  r->removeSelf();
  advance(300);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(rt().tweens().activeCount(), 0u);
}

TEST_F(TweenTest, ValueTweenAndCancelFromItsOwnCallback) {
  std::vector<double> seen;
  std::shared_ptr<Tween> t;
  t = rt().tweens().value(10, 20, {.time = 100}, [&](double v) {
    seen.push_back(v);
    if (seen.size() == 2) t->cancel();
  });
  advance(500);
  ASSERT_EQ(seen.size(), 2u);
  // The callback first runs after one tick, with about 13.33. A call made at the start would have
  // put 10 here.
  EXPECT_NEAR(seen[0], 10 + 10 * kTickMs / 100, 1e-6);
}

TEST_F(TweenTest, TweenStartedFromOnCompleteRunsNextTick) {
  auto r = Rect::create(nullptr, 0, 0, 10, 10);
  // The new tween reads x = 100 as its start. If it also stepped in the tick that made it, x would
  // already be near 66.7 at the first check.
  rt().tweens().to(r, {.x = 100}, {.time = 100, .onComplete = [&] { rt().tweens().to(r, {.x = 0}, {.time = 100}); }});
  advance(100);
  EXPECT_DOUBLE_EQ(r->x, 100);
  advance(100);
  EXPECT_NEAR(r->x, 0, 1e-6);
}

TEST_F(TweenTest, FromJumpsThenReturns) {
  auto r = Rect::create(nullptr, 10, 0, 10, 10);
  // The value given is where the tween starts. x is set to 110 at once, and the 10 it had before
  // the call becomes the target.
  rt().tweens().from(r, {.x = 110}, {.time = 100});
  EXPECT_DOUBLE_EQ(r->x, 110);
  advance(200);
  EXPECT_DOUBLE_EQ(r->x, 10);
}
