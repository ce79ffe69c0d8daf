// SPDX-License-Identifier: GPL-3.0-or-later
// The touch joystick: the output formula, creation defaults, touches on the ring and the
// knob, the per-tick callback through start and stop, and the fades.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/display/group.h"
#include "engine/input/input.h"
#include "game/support/joystick.h"

using game::Joystick;
using game::stick::computeOutput;
using game::stick::Params;

namespace {

TEST(JoystickOutput, FormulaCases) {
  struct Case {
    double dx, dy, joyMax;
    double x, y, vec, angle;
  };
  const double h = std::sqrt(0.5);
  const std::vector<Case> cases = {
      {70, 0, 35, 1, 0, 1, 90},         // capped at the travel radius
      {0, -17.5, 35, 0, -0.5, 0.5, 0},  // half way up
      {0, 10, 20, 0, 0.5, 0.5, 180},
      {-35, 0, 35, -1, 0, 1, 270},
      {10, 10, 40 * h, 0.5 * h, 0.5 * h, 0.5, 135},  // joyMax 20 * sqrt(2)
      {0, 0, 35, 0, 0, 0, 90},                       // on the centre: numbers, not idle
  };
  for (const auto& c : cases) {
    auto o = computeOutput(c.dx, c.dy, c.joyMax);
    EXPECT_NEAR(o.joyX, c.x, 1e-9) << c.dx << "," << c.dy;
    EXPECT_NEAR(o.joyY, c.y, 1e-9) << c.dx << "," << c.dy;
    EXPECT_NEAR(o.joyVector, c.vec, 1e-9) << c.dx << "," << c.dy;
    EXPECT_NEAR(o.joyAngle, c.angle, 1e-9) << c.dx << "," << c.dy;
  }
}

TEST(JoystickOutput, ComponentsAreRoundedToTwelvePlaces) {
  // sin(180 deg) is not exactly 0 in floating point; rounding makes it so.
  auto o = computeOutput(0, 35, 35);
  EXPECT_EQ(o.joyX, 0);
  EXPECT_EQ(o.joyY, 1);
  EXPECT_EQ(game::stick::round(0.1234567890125, 12), 0.123456789013);
  EXPECT_EQ(game::stick::round(-2.5, 0), -2);  // half up, not away from zero
}

TEST(JoystickOutput, NoTravelGivesNoDirection) {
  auto o = computeOutput(10, 0, 0);
  EXPECT_EQ(o.joyX, 0);
  EXPECT_EQ(o.joyVector, 0);
}

class JoystickTouch : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::rt().reset();
    root = engine::Group::create(nullptr);
  }
  void TearDown() override { engine::rt().reset(); }

  // Builds from `params` (the fixture's own, so no copies of it are made).
  std::shared_ptr<Joystick> make() {
    params.onMove = [this](Joystick& j) { calls.push_back(j.joyX ? *j.joyX : -99); };
    return game::stick::newJoystick(params, root);
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) engine::rt().tick();
  }
  engine::Input& in() { return engine::rt().input(); }

  std::shared_ptr<engine::Group> root;
  Params params;
  std::vector<double> calls;  // joyX per callback, -99 for idle
};

TEST_F(JoystickTouch, DefaultsAndRaisedOpacities) {
  params.outerAlpha = 0;
  params.ghost = 0;
  params.joystickAlpha = 0;
  params.joystickAlphaFadeOut = -1;  // below the resting opacity: 1
  auto j = make();
  EXPECT_EQ(j->x, 15);
  EXPECT_EQ(j->y, 480 - 15 - 120);
  EXPECT_EQ(j->joyMax, 60 - 24);
  EXPECT_DOUBLE_EQ(j->joystickOuter->alpha, 0.01);
  EXPECT_DOUBLE_EQ(j->joystickTouch->fillColor().a, 0.01);
  EXPECT_DOUBLE_EQ(j->joystickTouch->alpha, 0.01);
  EXPECT_EQ(j->alpha, 0);
  EXPECT_EQ(j->fadeOutAlpha, 1);
  EXPECT_EQ(j->fadeEffectDelay, 2000);
  EXPECT_FALSE(j->fadeEffect);
  EXPECT_TRUE(j->isStart);
  EXPECT_FALSE(j->joyX);
  EXPECT_FALSE(j->joyAngle);
}

TEST_F(JoystickTouch, PlayerParametersGiveThirtyFivePointsOfTravel) {
  params.outerRadius = 75;
  params.innerImage = "images/joystickInner.png";
  params.innerWidth = 80;
  params.innerHeight = 80;
  auto j = make();
  EXPECT_EQ(j->joyMax, 35);
  EXPECT_EQ(j->joystickTouch->radius, 40);
}

TEST_F(JoystickTouch, RingTouchDrivesTheKnobAndTheInnerStaysInside) {
  auto j = make();                                              // centre at (15, 345), travel 36
  ASSERT_TRUE(in().touch(engine::TouchPhase::Began, 45, 345));  // on the ring, outside the knob
  EXPECT_TRUE(j->joystickTouch->isFocus);
  EXPECT_FALSE(j->joystickTouch->flag);
  EXPECT_NEAR(*j->joyX, 30.0 / 36, 1e-9);
  EXPECT_EQ(*j->joyY, 0);
  EXPECT_EQ(j->joystickTouch->alpha, 1);

  // First move anchors; the knob keeps its place relative to the finger.
  in().touch(engine::TouchPhase::Moved, 45, 345);
  EXPECT_TRUE(j->joystickTouch->flag);
  EXPECT_NEAR(*j->joyX, 30.0 / 36, 1e-9);
  in().touch(engine::TouchPhase::Moved, 115, 345);  // 100 right of the centre
  EXPECT_EQ(*j->joyX, 1);
  EXPECT_EQ(*j->joyVector, 1);
  EXPECT_EQ(j->joystickInner->x, 36);  // never past the travel circle
  EXPECT_EQ(j->joystickTouch->x, 100);

  in().touch(engine::TouchPhase::Moved, 15, 345 - 18);  // 18 up
  EXPECT_EQ(*j->joyX, 0);
  EXPECT_EQ(*j->joyY, -0.5);
  EXPECT_EQ(*j->joyAngle, 0);
  EXPECT_EQ(j->joystickInner->y, -18);

  in().touch(engine::TouchPhase::Ended, 15, 327);
  EXPECT_FALSE(j->joyX);
  EXPECT_FALSE(j->joyVector);
  EXPECT_EQ(j->joystickTouch->x, 0);
  EXPECT_EQ(j->joystickInner->y, 0);
  EXPECT_DOUBLE_EQ(j->joystickTouch->alpha, 0.01);
  EXPECT_FALSE(j->joystickTouch->isFocus);
  EXPECT_FALSE(engine::rt().input().focus(0));
}

TEST_F(JoystickTouch, TouchStartingOnTheKnobMovesTheStickUnderTheFinger) {
  auto j = make();
  ASSERT_TRUE(in().touch(engine::TouchPhase::Began, 20, 350));  // inside the knob
  EXPECT_EQ(j->x, 20);
  EXPECT_EQ(j->y, 350);
  EXPECT_TRUE(j->joystickTouch->flag);
  in().touch(engine::TouchPhase::Moved, 38, 350);
  EXPECT_EQ(*j->joyX, 0.5);
  in().touch(engine::TouchPhase::Cancelled, 38, 350);
  EXPECT_FALSE(j->joyX);
}

TEST_F(JoystickTouch, GrabbedTouchAnchorsAtItsFirstMove) {
  auto j = make();
  j->grabTouch(400, 200, 3);
  EXPECT_EQ(j->x, 400);
  in().touch(engine::TouchPhase::Moved, 410, 205, 3);
  EXPECT_EQ(*j->joyX, 0);
  EXPECT_EQ(*j->joyY, 0);
  in().touch(engine::TouchPhase::Moved, 410 + 36, 205, 3);
  EXPECT_EQ(*j->joyX, 1);
}

TEST_F(JoystickTouch, CallbackEveryTickWhileStartedOnceMoreOnStop) {
  auto j = make();
  ticks(2);
  EXPECT_EQ(calls, (std::vector<double>{-99, -99}));
  in().touch(engine::TouchPhase::Began, 45, 345);
  ticks(1);
  EXPECT_NEAR(calls.back(), 30.0 / 36, 1e-9);

  calls.clear();
  j->joystickStop();
  EXPECT_EQ(calls, std::vector<double>{-99});  // the owner sees the idle state
  EXPECT_FALSE(j->joyX);
  EXPECT_FALSE(j->joystickTouch->isFocus);
  j->joystickStop();  // already stopped: nothing
  EXPECT_EQ(calls.size(), 1u);
  ticks(3);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_FALSE(in().touch(engine::TouchPhase::Began, 45, 345));  // not listening
  in().touch(engine::TouchPhase::Ended, 45, 345);

  j->joystickStart();
  j->joystickStart();  // once only
  ticks(2);
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_TRUE(in().touch(engine::TouchPhase::Began, 45, 345));
}

TEST_F(JoystickTouch, FadeBackWaitsOnlyAfterAFullFadeIn) {
  params.joystickAlpha = 0;
  params.joystickFade = true;
  params.joystickFadeDelay = 1000;
  auto j = make();
  ASSERT_TRUE(in().touch(engine::TouchPhase::Began, 45, 345));
  ticks(12);  // 300 ms fade in
  EXPECT_DOUBLE_EQ(j->alpha, 1);
  in().touch(engine::TouchPhase::Ended, 45, 345);
  ticks(15);  // 500 ms: still waiting
  EXPECT_DOUBLE_EQ(j->alpha, 1);
  ticks(30);
  EXPECT_DOUBLE_EQ(j->alpha, 0);

  // A release half way through the fade-in fades back at once.
  ASSERT_TRUE(in().touch(engine::TouchPhase::Began, 45, 345));
  ticks(4);
  EXPECT_GT(j->alpha, 0);
  EXPECT_LT(j->alpha, 1);
  in().touch(engine::TouchPhase::Ended, 45, 345);
  ticks(2);
  const double a = j->alpha;
  EXPECT_LT(a, 0.5);
  ticks(12);
  EXPECT_DOUBLE_EQ(j->alpha, 0);
}

TEST_F(JoystickTouch, StopFadesBackToRest) {
  params.joystickAlpha = 0.2;
  params.joystickFade = true;
  auto j = make();
  j->alpha = 1;
  j->joystickStop();
  ticks(30);  // (1 - 0.2) * 500 ms
  EXPECT_DOUBLE_EQ(j->alpha, 0.2);
}

TEST_F(JoystickTouch, ADeadStickLeavesNoCallbackBehind) {
  {
    auto j = make();
    j->removeSelf();
  }
  engine::rt().flushDeferred();
  ticks(3);  // must neither crash nor call
  EXPECT_TRUE(calls.empty());
}

}  // namespace
