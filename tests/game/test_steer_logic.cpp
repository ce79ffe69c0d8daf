// SPDX-License-Identifier: GPL-3.0-or-later
// Player fish steering: key ramps and keyVector, turning and moving thresholds, the screen
// bounds and the camera limits, the source rule between keys and the joystick.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/display/group.h"
#include "engine/input/input.h"
#include "game/state/global.h"
#include "game/state/settings_keys.h"
#include "game/support/key_controller.h"
#include "game/play/steering.h"
#include "game/startup/startup.h"
#include "test_helpers.h"

using game::steering::Frame;
using game::steering::Input;
using game::steering::KeyRamps;

namespace {

// ----- keyVector and the ramps ----------------------------------------------------------

TEST(SteerKeys, SingleKeyRampsOneFifteenthPerTickUpToFullInput) {
  KeyRamps r;
  for (int tick = 1; tick <= 20; ++tick) {
    auto d = r.tick(false, true, false, false);
    ASSERT_TRUE(d);
    Input in = game::steering::keyVector(d->first, d->second);
    const double expect = std::min(tick, 15) / 15.0;
    EXPECT_NEAR(*in.joyX, expect, 1e-9) << "tick " << tick;
    EXPECT_NEAR(*in.joyY, 0, 1e-12);
    // Turning starts on tick 5, moving on tick 6.
    EXPECT_EQ(game::steering::turnTarget(in.joyX, true).has_value(), tick >= 5) << tick;
    EXPECT_EQ(std::abs(*in.joyX) >= game::steering::kMoveThreshold, tick >= 6) << tick;
  }
  EXPECT_EQ(r.right, 20);
}

TEST(SteerKeys, RampCapsAtThirty) {
  KeyRamps r;
  for (int i = 0; i < 40; ++i) r.tick(true, false, false, false);
  EXPECT_EQ(r.left, 30);
}

TEST(SteerKeys, TwoKeysTogetherGiveTheDiagonal) {
  KeyRamps r;
  std::pair<double, double> d{0, 0};
  for (int i = 0; i < 20; ++i) d = r.tick(false, true, false, true).value_or(d);
  Input in = game::steering::keyVector(d.first, d.second);
  EXPECT_NEAR(*in.joyX, std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(*in.joyY, std::sqrt(0.5), 1e-9);  // y downwards
}

TEST(SteerKeys, OppositeKeysLeftAndUpWin) {
  KeyRamps lr;
  auto d = lr.tick(true, true, false, false);
  EXPECT_EQ(*d, std::make_pair(-1.0, 0.0));
  KeyRamps ud;
  d = ud.tick(false, false, true, true);
  EXPECT_EQ(*d, std::make_pair(0.0, -1.0));
}

TEST(SteerKeys, ReleasingOneOfTwoDecaysByThreeReleasingAllStopsAtOnce) {
  KeyRamps r;
  for (int i = 0; i < 10; ++i) r.tick(true, false, true, false);
  ASSERT_EQ(r.left, 10);
  ASSERT_EQ(r.up, 10);
  std::vector<std::pair<double, double>> seen;
  for (int i = 0; i < 4; ++i) seen.push_back(*r.tick(true, false, false, false));
  const std::vector<std::pair<double, double>> expect = {{-11, -7}, {-12, -4}, {-13, -1}, {-14, 0}};
  EXPECT_EQ(seen, expect);

  auto none = r.tick(false, false, false, false);
  EXPECT_FALSE(none);
  EXPECT_EQ(r.left + r.right + r.up + r.down, 0);
}

TEST(SteerKeys, KeyVectorRoundsAndCapsAtRadius) {
  Input up = game::steering::keyVector(0, -30);
  EXPECT_EQ(*up.joyX, 0);
  EXPECT_EQ(*up.joyY, -1);
  Input left = game::steering::keyVector(-7.5, 0);
  EXPECT_EQ(*left.joyX, -0.5);
  EXPECT_EQ(*left.joyY, 0);
}

// ----- turning ----------------------------------------------------------------------------

TEST(SteerTurn, ThresholdIsStrictlyAboveThreeTenths) {
  struct Case {
    std::optional<double> h;
    bool isLeft;
    std::optional<bool> expect;
  };
  const std::vector<Case> cases = {
      {0.3, true, std::nullopt},   {0.31, true, false},
      {-0.3, false, std::nullopt}, {-0.31, false, true},
      {1, false, std::nullopt},    {-1, true, std::nullopt},
      {0, true, std::nullopt},     {std::nullopt, false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(game::steering::turnTarget(c.h, c.isLeft), c.expect) << (c.h ? *c.h : -99) << " isLeft " << c.isLeft;
  }
}

// ----- moving, bounds, camera ------------------------------------------------------------

Frame frame(double x, double y, double camX = 0, double camY = 0) {
  Frame f;
  f.x = x;
  f.y = y;
  f.camX = camX;
  f.camY = camY;
  f.fishW = 100;
  f.fishH = 40;
  f.bgW = 1200;  // camera x limits +-200
  f.bgH = 720;   // camera y limits +-120
  return f;
}

TEST(SteerMove, MoveThresholdIsInclusive) {
  Frame f = frame(400, 240);
  auto r = game::steering::moveFish(f, Input{0.35, 0.34}, 10);
  EXPECT_TRUE(r.movedX);
  EXPECT_FALSE(r.movedY);
  EXPECT_EQ(f.x, 403);  // floor(400 + 3.5)
  EXPECT_EQ(f.y, 240);

  Frame g = frame(400, 240);
  r = game::steering::moveFish(g, Input{-0.34, std::nullopt}, 10);
  EXPECT_FALSE(r.movedX);
  EXPECT_EQ(g.x, 400);
}

TEST(SteerMove, StepsFloorTowardsMinusInfinity) {
  Frame f = frame(400, 240);
  game::steering::moveFish(f, Input{-0.5, -0.5}, 9);
  EXPECT_EQ(f.x, 395);  // 395.5 -> 395
  EXPECT_EQ(f.y, 235);
}

TEST(SteerMove, GrownFishOnNormalSpeedMovesElevenAndScrollsEight) {
  // Speed option 9, grown twice: 11 a tick; the camera follows at 11 - 3.
  Frame f = frame(650, 240);  // inside the right scroll band (>= 600 on screen)
  game::steering::moveFish(f, Input{1, 0}, 11);
  EXPECT_EQ(f.x, 661);
  EXPECT_EQ(f.camX, -8);
  // On screen the fish crept 3 points: 661 - 8 = 653.
  EXPECT_EQ(f.x + f.camX, 653);

  Frame l = frame(150, 240);  // left band
  game::steering::moveFish(l, Input{-1, 0}, 11);
  EXPECT_EQ(l.x, 139);
  EXPECT_EQ(l.camX, 8);
}

TEST(SteerMove, OutsideTheBandsTheCameraStays) {
  Frame f = frame(400, 240, 0, 0);
  game::steering::moveFish(f, Input{1, 1}, 9);
  EXPECT_EQ(f.camX, 0);
  EXPECT_EQ(f.camY, 0);
}

TEST(SteerMove, AtTheCameraLimitTheFishGoesOnToTheScreenEdgeAndStops) {
  // Camera at its right limit (-200): the right screen edge is x = 800 + 200 in the level.
  Frame f = frame(930, 240, -200, 0);
  std::vector<double> xs;
  for (int i = 0; i < 4; ++i) {
    game::steering::moveFish(f, Input{1, 0}, 9);
    xs.push_back(f.x);
    EXPECT_EQ(f.camX, -200);
  }
  const std::vector<double> expect = {939, 948, 950, 950};  // 800 - 100/2 + 200
  EXPECT_EQ(xs, expect);
}

TEST(SteerMove, CameraLimitsOnBothAxes) {
  struct Case {
    double x, y, camX, camY, jx, jy;
    double wantCamX, wantCamY;
  };
  const std::vector<Case> cases = {
      {-195, 240, 199, 0, -1, 0, 200, 0},  // left limit +200
      {995, 240, -199, 0, 1, 0, -200, 0},  // right limit -200
      {400, -110, 0, 118, 0, -1, 0, 120},  // top limit +120
      {400, 580, 0, -118, 0, 1, 0, -120},  // bottom limit -120
  };
  for (const auto& c : cases) {
    Frame f = frame(c.x, c.y, c.camX, c.camY);
    game::steering::moveFish(f, Input{c.jx, c.jy}, 12);
    EXPECT_EQ(f.camX, c.wantCamX) << c.x << "," << c.y;
    EXPECT_EQ(f.camY, c.wantCamY) << c.x << "," << c.y;
  }
}

TEST(SteerMove, VerticalBoundsAllowTenPointsBelowTheScreen) {
  Frame down = frame(400, 455, 0, -120);  // camera at its bottom limit
  for (int i = 0; i < 20; ++i) game::steering::moveFish(down, Input{0, 1}, 9);
  EXPECT_EQ(down.y, 480 - 20 + 120 + 10);  // H - fishH/2 - camY + 10

  Frame up = frame(400, -80, 0, 120);  // camera at its top limit
  for (int i = 0; i < 10; ++i) game::steering::moveFish(up, Input{0, -1}, 9);
  EXPECT_EQ(up.y, 20 - 120);  // fishH/2 - camY: under the HUD strip is allowed
}

TEST(SteerMove, BackgroundNoLargerThanTheScreenNeverScrolls) {
  EXPECT_EQ(game::steering::cameraLimit(800, 800), 0);
  EXPECT_EQ(game::steering::cameraLimit(600, 800), 0);
  Frame f = frame(700, 240);
  f.bgW = 600;
  game::steering::moveFish(f, Input{1, 0}, 9);
  EXPECT_EQ(f.camX, 0);
}

// ----- the component: source rule, key events, wiring -------------------------------------

// ----- pointer steering -----------------------------------------------------------------

TEST(SteerPointer, FullDeflectionTowardThePointerAndStopsInTheDeadZone) {
  struct Case {
    const char* what;
    double dx, dy, speed;
    double wantX, wantY;
  };
  const double r = std::sqrt(0.5);
  const Case cases[] = {
      {"far right: full right", 300, 0, 9, 1, 0},
      {"far up-left: full on the diagonal", -200, -200, 9, -r, -r},
      {"below: full down", 0, 40, 9, 0, 1},
      {"inside the dead zone: stop", 8, -5, 3, 0, 0},
      {"at the dead zone's edge: stop", 12, 0, 3, 0, 0},
      {"closer than one step: stop, no swinging across", 14, 0, 15, 0, 0},
      {"just past one step: full", 16, 0, 15, 1, 0},
  };
  for (const auto& c : cases) {
    Input in = game::steering::pointerVector(c.dx, c.dy, c.speed);
    ASSERT_TRUE(in.joyX && in.joyY) << c.what;
    EXPECT_NEAR(*in.joyX, c.wantX, 1e-9) << c.what;
    EXPECT_NEAR(*in.joyY, c.wantY, 1e-9) << c.what;
  }
}

class SteeringComponent : public gametest::Fixture {
 protected:
  void SetUp() override {
    engine::rt().reset();
    game::startup::resetGame();
    useGameKeys();
    if (pointerSteering) engine::rt().settings().set(game::settings::kSteering, "pointer");
    root = engine::Group::create(nullptr);
    camera = engine::Group::create(root);
    fish = engine::Group::create(camera);
    fish->x = 400;
    fish->y = 240;
    game::Steering::Hooks h;
    h.fish = fish;
    h.camera = camera;
    h.bgWidth = 1200;
    h.bgHeight = 720;
    h.speed = [] { return 9.0; };
    h.bodySize = [] { return std::make_pair(100.0, 40.0); };
    h.isLeft = [this] { return isLeft; };
    h.turn = [this](bool left) {
      isLeft = left;
      turns.push_back(left);
    };
    h.viaScene = [this] { ++viaScene; };
    steer = game::Steering::create(h);
    steer->insertBgTouchOnGroup(root);
    root->insert(camera);  // the play area above the touch area
    steer->insertJoystickOnGroup(root);
  }
  void TearDown() override {
    steer->remove();
    engine::rt().reset();
    game::keyController::reset();
  }

  bool pointerSteering = false;
  std::shared_ptr<engine::Group> root, camera, fish;
  std::shared_ptr<game::Steering> steer;
  bool isLeft = true;
  std::vector<bool> turns;
  int viaScene = 0;
};

TEST_F(SteeringComponent, HeldKeyTurnsOnTheFifthTickAndMovesFromTheSixth) {
  steer->run();
  key("right", "began");
  ticks(4);
  EXPECT_TRUE(turns.empty());
  EXPECT_EQ(fish->x, 400);
  ticks(1);
  EXPECT_EQ(turns, std::vector<bool>{false});
  EXPECT_EQ(fish->x, 400);
  ticks(1);
  EXPECT_EQ(fish->x, 403);  // floor(400 + 0.4 * 9)
  EXPECT_TRUE(steer->isController);

  key("right", "ended");
  ticks(1);
  const double stopped = fish->x;
  ticks(3);
  EXPECT_EQ(fish->x, stopped);
  EXPECT_FALSE(steer->isController);
  EXPECT_GT(viaScene, 0);  // polled every tick while steerable
}

TEST_F(SteeringComponent, KeysOutsideTheMapAndOtherPhasesAreIgnored) {
  steer->run();
  // The left button moved to "a": the arrow key "left" is outside the map now and comes
  // through named "left" all the same, marked as no button.
  auto map = game::config().key_controller;
  map[0].keyName = "a";
  game::keyController::setKeyDefault(map);
  engine::rt().input().key(engine::KeyPhase::Down, "left");
  EXPECT_FALSE(steer->controllerLeft);
  // The assignment's events carry no press: waiting for the confirmation, the key bound to
  // "left" comes as a confirmation naming "left"; unconfigured, a key carries no phase.
  game::keyController::clearKeySetup();
  engine::rt().input().key(engine::KeyPhase::Down, "q");
  EXPECT_FALSE(steer->controllerLeft);
  game::keyController::startSetup();
  for (const char* k : {"a", "d", "w", "s", "j", "k"}) {
    engine::rt().input().key(engine::KeyPhase::Down, k);
    engine::rt().input().key(engine::KeyPhase::Up, k);
  }
  ASSERT_FALSE(game::keyController::getStageSetup());
  engine::rt().input().key(engine::KeyPhase::Down, "a");
  EXPECT_FALSE(steer->controllerLeft);
  engine::rt().input().key(engine::KeyPhase::Up, "a");
  game::keyController::setKeyDefault(map);
  key("left", "began");  // the "a" key
  EXPECT_TRUE(steer->controllerLeft);
}

// A finger kept down through a death: once the fish can be steered again, moving it steers,
// without lifting it first; a finger on the HUD bar or on a button is left alone.
TEST_F(SteeringComponent, AFingerHeldThroughADeathSteersAgainAfterTheRespawn) {
  auto& in = engine::rt().input();
  steer->run();
  in.touch(engine::TouchPhase::Began, 300, 300, 7);
  ticks(2);
  steer->stop();  // caught: no steering through the death and the entrance
  in.touch(engine::TouchPhase::Moved, 320, 300, 7);
  ticks(5);
  EXPECT_EQ(fish->x, 400);
  steer->run();
  for (int i = 1; i <= 6; ++i) {
    in.touch(engine::TouchPhase::Moved, 320 + 20 * i, 300, 7);
    ticks(1);
  }
  ticks(4);
  EXPECT_GT(fish->x, 410) << "the held finger does not steer after the respawn";
  in.touch(engine::TouchPhase::Ended, 440, 300, 7);

  // On the HUD bar: not the stick's.
  steer->stop();
  in.touch(engine::TouchPhase::Began, 300, 30, 8);
  steer->run();
  EXPECT_FALSE(in.focus(8) && in.focus(8) == steer->joystick->joystickTouch);
  in.touch(engine::TouchPhase::Ended, 300, 30, 8);
}

TEST_F(SteeringComponent, JoystickAndKeyTogetherMoveNothingUntilOneIsReleased) {
  steer->run();
  // The joystick is in use first.
  steer->joystick->joyX = 1;
  steer->joystick->joyY = 0;
  ticks(1);
  EXPECT_EQ(fish->x, 409);
  key("left", "began");
  ticks(1);  // the stick still steers this tick: the key's flag rises after it
  EXPECT_EQ(fish->x, 418);
  ticks(10);
  EXPECT_EQ(fish->x, 418);  // neither source steers
  EXPECT_TRUE(steer->isJoystick);
  EXPECT_TRUE(steer->isController);

  // Finger off: the key takes over on the same tick's key step.
  steer->joystick->joyX.reset();
  steer->joystick->joyY.reset();
  ticks(1);
  EXPECT_FALSE(steer->isJoystick);
  EXPECT_EQ(fish->x, 410);  // the left ramp reached 12: floor(418 - 0.8 * 9)
}

TEST_F(SteeringComponent, KeyFirstKeepsTheJoystickOut) {
  steer->run();
  key("down", "began");
  ticks(8);
  const double y = fish->y;
  EXPECT_GT(y, 240);
  steer->joystick->joyX = -1;
  steer->joystick->joyY = 0;
  ticks(5);
  EXPECT_EQ(fish->x, 400);
  EXPECT_EQ(fish->y, y);
}

TEST_F(SteeringComponent, PauseStopsKeysAndResumeClearsTheFlags) {
  steer->run();
  key("up", "began");
  steer->pause();
  key("up", "ended");  // not heard while paused
  EXPECT_TRUE(steer->controllerUp);
  steer->resume();
  EXPECT_FALSE(steer->controllerUp);
  EXPECT_FALSE(steer->isController);
  EXPECT_FALSE(steer->isJoystick);
  ticks(5);
  EXPECT_EQ(fish->y, 240);
}

TEST_F(SteeringComponent, StopSilencesEverything) {
  steer->run();
  steer->stop();
  const int polled = viaScene;
  key("right", "began");
  ticks(10);
  EXPECT_EQ(fish->x, 400);
  EXPECT_EQ(viaScene, polled);
  EXPECT_FALSE(engine::rt().input().touch(engine::TouchPhase::Began, 400, 300));
}

TEST_F(SteeringComponent, TouchAreaFloatsTheStickUnderTheFinger) {
  steer->run();
  auto& in = engine::rt().input();
  EXPECT_TRUE(in.touch(engine::TouchPhase::Began, 500, 300));
  EXPECT_EQ(steer->joystick->x, 500);
  EXPECT_EQ(steer->joystick->y, 300);
  in.touch(engine::TouchPhase::Moved, 510, 300);  // the knob anchors here
  ticks(1);
  EXPECT_EQ(fish->x, 400);                        // at the anchor: 0, 0
  in.touch(engine::TouchPhase::Moved, 545, 300);  // 35 points right: full input
  ticks(1);
  EXPECT_EQ(fish->x, 409);
  EXPECT_FALSE(isLeft);  // it turned to face right
  in.touch(engine::TouchPhase::Ended, 545, 300);
  ticks(1);
  EXPECT_EQ(fish->x, 409);
  EXPECT_FALSE(steer->isJoystick);
}

TEST_F(SteeringComponent, TheHudStripTakesNoSteeringTouch) {
  steer->run();
  EXPECT_FALSE(engine::rt().input().touch(engine::TouchPhase::Began, 400, 50));
  engine::rt().input().touch(engine::TouchPhase::Ended, 400, 50);
  EXPECT_TRUE(engine::rt().input().touch(engine::TouchPhase::Began, 400, 80));
}

TEST_F(SteeringComponent, CameraFollowsThroughTheComponent) {
  fish->x = 650;
  steer->run();
  steer->joystick->joyX = 1;
  steer->joystick->joyY = 0;
  ticks(1);
  EXPECT_EQ(fish->x, 659);
  EXPECT_EQ(camera->x, -6);
}

class PointerSteering : public SteeringComponent {
 protected:
  void SetUp() override {
    pointerSteering = true;
    SteeringComponent::SetUp();
  }
};

// The mouse steers: the fish swims at full speed toward it (turning to face it), a click
// floats no stick, the keys come first, and it stops under the pointer.
TEST_F(PointerSteering, TheFishSwimsToThePointerAndStopsThere) {
  EXPECT_TRUE(steer->isPointer);
  steer->run();
  auto& in = engine::rt().input();
  ticks(2);
  EXPECT_EQ(fish->x, 400);  // no pointer yet: still
  in.setPointer(engine::Point{480, 240});
  ticks(1);
  EXPECT_EQ(fish->x, 409);  // the stick's full deflection: 9 a tick
  EXPECT_FALSE(isLeft);
  in.touch(engine::TouchPhase::Began, 480, 240);  // a click is no stick
  EXPECT_NE(steer->joystick->x, 480);
  in.touch(engine::TouchPhase::Ended, 480, 240);
  ticks(20);
  EXPECT_NEAR(fish->x, 480, 12);  // stopped inside the dead zone
  const double stopped = fish->x;
  ticks(5);
  EXPECT_EQ(fish->x, stopped);

  key("left", "began");  // a held key wins over the pointer
  ticks(10);
  EXPECT_LT(fish->x, stopped);
  key("left", "ended");
  ticks(30);
  EXPECT_NEAR(fish->x, 480, 12);  // and the pointer takes over again

  in.setPointer(std::nullopt);  // the mouse left the window
  const double left = fish->x;
  in.setPointer(engine::Point{100, 240});
  in.setPointer(std::nullopt);
  ticks(3);
  EXPECT_EQ(fish->x, left);
}

TEST_F(SteeringComponent, TheJoystickStaysTheDefault) {
  EXPECT_FALSE(steer->isPointer);
  steer->run();
  engine::rt().input().setPointer(engine::Point{700, 240});
  ticks(3);
  EXPECT_EQ(fish->x, 400);
}

}  // namespace
