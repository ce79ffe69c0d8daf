// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/display/shapes.h"
#include "engine/input/input.h"
#include "game/support/anim.h"
#include "game/support/scene_clock.h"

namespace {

using engine::rt;

class SceneClockTest : public ::testing::Test {
 protected:
  void SetUp() override { rt().reset(); }
  void TearDown() override { rt().reset(); }
  static void ticks(int n) {
    for (int i = 0; i < n; ++i) rt().tick();
  }
  static std::shared_ptr<engine::Timer> counter(int& n, double ms = 100, int iterations = 0) {
    return rt().timers().performWithDelay(
        ms, [&n](int) { ++n; }, iterations);
  }
};

// On the engine's clock: a paused clock holds its timers and tweens where they are, resume
// lets them run on, and a cancel (a scene exits) stops them for good.
TEST_F(SceneClockTest, PausesResumesAndCancelsItsTimersAndTweens) {
  game::SceneClock clock;
  int a = 0, b = 0, slotted = 0;
  clock.add(counter(a));
  clock.add(counter(b));
  game::TimerSlot waves;
  waves.set(clock.add(counter(slotted)));
  auto r = engine::Rect::create(nullptr, 0, 0, 10, 10);
  auto move = clock.add(rt().tweens().to(r, {.x = 300}, {.time = 1000}));
  ticks(3);  // 100 ms
  EXPECT_EQ(a + b + slotted, 3);

  clock.pauseAll();
  const double x = r->x;
  EXPECT_GT(x, 0);
  ticks(30);
  EXPECT_EQ(a + b + slotted, 3);
  EXPECT_DOUBLE_EQ(r->x, x);
  clock.resumeAll();
  ticks(3);
  EXPECT_EQ(a + b + slotted, 6);
  EXPECT_GT(r->x, x);

  clock.cancelAll();
  EXPECT_FALSE(waves.isActive());
  EXPECT_FALSE(move->isActive());
  EXPECT_TRUE(clock.timers().empty() && clock.tweens().empty());
  const double stopped = r->x;
  ticks(30);
  EXPECT_EQ(a + b + slotted, 6);
  EXPECT_DOUBLE_EQ(r->x, stopped);
}

// What a paused clock is given holds until the clock resumes: a wait, a glide and a frame
// animation started while it is paused (by whatever was finishing as the pause came). A
// frame animation kept in the clock pauses and resumes with it like the rest.
TEST_F(SceneClockTest, WhatAPausedClockIsGivenStartsPaused) {
  game::SceneClock clock;
  auto r = engine::Rect::create(nullptr, 0, 0, 10, 10);
  auto blast = game::libMovie::Anim::newAnim(nullptr, {"a.png", "b.png", "c.png", "d.png"});
  clock.add(blast);
  blast->play({.loop = 1});
  ticks(1);
  ASSERT_EQ(blast->currentFrame(), 2);

  clock.pauseAll();
  EXPECT_EQ(clock.dump()["paused"], true);
  int fired = 0;
  auto wait = clock.add(counter(fired, 100, 1));
  auto glide = clock.add(rt().tweens().to(r, {.x = 300}, {.time = 100}));
  auto later = game::libMovie::Anim::newAnim(nullptr, {"a.png", "b.png"});
  clock.add(later);
  later->play({.loop = 1});
  EXPECT_TRUE(wait->isPaused());
  EXPECT_TRUE(glide->isPaused());
  ticks(30);
  EXPECT_EQ(fired, 0);
  EXPECT_DOUBLE_EQ(r->x, 0);
  EXPECT_EQ(blast->currentFrame(), 2);
  EXPECT_EQ(later->currentFrame(), 1);

  clock.resumeAll();
  EXPECT_EQ(clock.dump()["paused"], false);
  ticks(4);
  EXPECT_EQ(fired, 1);
  EXPECT_DOUBLE_EQ(r->x, 300);
  EXPECT_FALSE(blast->isPlaying());  // its one pass ended
  EXPECT_FALSE(later->isPlaying());

  // a clock's end stops its animations
  blast->play();
  clock.cancelAll();
  EXPECT_FALSE(blast->isPlaying());
}

// A timer that has fired for good is not paused (and so not brought back by resume), and
// finished handles are dropped as new ones come, so a long level does not pile them up.
TEST_F(SceneClockTest, FinishedHandlesAreLeftAloneAndDropped) {
  game::SceneClock clock;
  int once = 0, live = 0;
  auto done = clock.add(counter(once, 100, 1));
  clock.add(counter(live));
  ticks(4);
  ASSERT_EQ(once, 1);
  clock.pauseAll();
  EXPECT_FALSE(done->isPaused());
  clock.resumeAll();
  for (int i = 0; i < 50; ++i) clock.add(counter(once, 100, 1));
  ticks(4);
  clock.add(counter(live));
  EXPECT_EQ(clock.timers().size(), 2u);  // the two endless ones
  EXPECT_EQ(clock.activeTimers(), 2u);
  EXPECT_EQ(clock.dump()["timer"]["active"], 2);
}

// A slot set again cancels the handle it held; the same handle again stays. The clock and
// the slot each cancel what they hold when they go.
TEST_F(SceneClockTest, ASlotReplacesAndTheOwnersCancelAsTheyGo) {
  int first = 0, second = 0, left = 0;
  auto kept = std::make_shared<game::SceneClock>();
  {
    game::TimerSlot hold;
    auto t1 = kept->add(counter(first));
    hold.set(t1);
    auto t2 = kept->add(counter(second));
    hold.set(t2);
    EXPECT_FALSE(t1->isActive());
    hold.set(t2);
    EXPECT_TRUE(t2->isActive());
    ticks(3);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
  }
  ticks(3);
  EXPECT_EQ(second, 1);  // the slot went: its timer with it

  auto t = kept->add(counter(left));
  kept.reset();
  EXPECT_FALSE(t->isActive());
  ticks(6);
  EXPECT_EQ(left, 0);
}

// A listener slot takes off what it held when set again, when moved over and when it goes:
// frame ticks through the runtime, touches through the real input on the object they were
// added to.
TEST_F(SceneClockTest, AListenerSlotTakesItsListenerOff) {
  int frames = 0, touches = 0, other = 0;
  auto box = engine::Rect::create(rt().stage(), 400, 240, 100, 100);
  {
    game::ListenerSlot tick, touch;
    game::listenEnterFrame(tick, [&] { ++frames; });
    game::listenEnterFrame(tick, [&] { frames += 10; });  // replaces the first
    game::listenTouch(touch, box, [&](engine::TouchEvent& e) {
      if (e.phase == engine::TouchPhase::Began) ++touches;
      return true;
    });
    ticks(2);
    EXPECT_EQ(frames, 20);
    rt().input().touch(engine::TouchPhase::Began, 400, 240);
    rt().input().touch(engine::TouchPhase::Ended, 400, 240);
    ticks(1);
    EXPECT_EQ(touches, 1);

    game::ListenerSlot moved;
    game::listenEnterFrame(moved, [&] { ++other; });
    moved = std::move(tick);  // moved's own listener goes, tick's lives on in moved
    frames = 0;
    ticks(1);
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(other, 0);
    EXPECT_FALSE(tick.isSet());
  }
  frames = touches = 0;
  ticks(2);
  rt().input().touch(engine::TouchPhase::Began, 400, 240);
  rt().input().touch(engine::TouchPhase::Ended, 400, 240);
  ticks(1);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(touches, 0);
  EXPECT_FALSE(box->hasTouchListeners());
}

}  // namespace
