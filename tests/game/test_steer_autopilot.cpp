// SPDX-License-Identifier: GPL-3.0-or-later
// The autopilot's choices: chase what it may eat, leave alone what sits next to a threat,
// flee what can eat it, slide along walls, give up on targets it cannot catch.
#include <gtest/gtest.h>

#include <cmath>

#include "game/autopilot/autopilot.h"

using game::autopilot::decide;
using game::autopilot::Memory;
using game::autopilot::Thing;
using game::autopilot::World;

namespace {

int keys[16];  // identities for things

World world(double x = 400, double y = 240) {
  World w;
  w.steerable = true;
  w.x = x;
  w.y = y;
  w.w = 60;
  w.h = 30;
  w.background = engine::Bounds{-200, -120, 1000, 600};
  return w;
}

Thing thing(Thing::Kind k, double x, double y, int id, double value = 1, double size = 40) {
  Thing t;
  t.kind = k;
  t.x = x;
  t.y = y;
  t.w = size;
  t.h = size / 2;
  t.value = value;
  t.danger = 40;  // a school fish's chase distance and half its height
  t.key = &keys[id];
  return t;
}

double angleDeg(const engine::Point& p) { return std::atan2(p.y, p.x) * 180 / M_PI; }

TEST(Autopilot, HoldsStillWhenTheFishCannotBeSteered) {
  World w = world();
  w.steerable = false;
  w.things.push_back(thing(Thing::Kind::Prey, 600, 240, 0));
  Memory m;
  EXPECT_FALSE(decide(w, m));
}

TEST(Autopilot, GoesStraightForPreyAndPrefersTheBetterTarget) {
  World w = world();
  w.things.push_back(thing(Thing::Kind::Prey, 600, 240, 0));
  Memory m;
  auto d = decide(w, m);
  ASSERT_TRUE(d);
  EXPECT_NEAR(d->x, 1, 1e-9);
  EXPECT_NEAR(d->y, 0, 1e-9);

  // A star just as far but worth more wins; a far one worth the same does not.
  World v = world();
  v.things.push_back(thing(Thing::Kind::Prey, 400, 440, 1, 1));
  v.things.push_back(thing(Thing::Kind::Pickup, 400, 40, 2, 5));
  v.things.push_back(thing(Thing::Kind::Pickup, 1000, 240, 3, 5));
  Memory n;
  d = decide(v, n);
  ASSERT_TRUE(d);
  EXPECT_LT(d->y, -0.99);
}

TEST(Autopilot, BringsTheMouthOntoPreyAheadAndTurnsForPreyBehind) {
  // Facing right, prey ahead a little low: the mouth (front of the head, 10 below the middle)
  // goes straight for it.
  World w = world();
  w.isLeft = false;
  w.things.push_back(thing(Thing::Kind::Prey, 500, 250, 0));
  Memory m;
  auto d = decide(w, m);
  ASSERT_TRUE(d);
  EXPECT_NEAR(d->x, 1, 1e-9);
  EXPECT_NEAR(d->y, 0, 1e-9);

  // Facing left with the prey behind and above: enough sideways push to turn round.
  World b = world();
  b.isLeft = true;
  b.things.push_back(thing(Thing::Kind::Prey, 440, 40, 0));
  Memory n;
  d = decide(b, n);
  ASSERT_TRUE(d);
  EXPECT_GT(d->x, 0.3);  // beyond the turn threshold
}

TEST(Autopilot, FleesAThreatAndSkipsPreyBesideIt) {
  World w = world();
  w.things.push_back(thing(Thing::Kind::Threat, 340, 240, 0, 1, 120));  // close, to the left
  w.things.push_back(thing(Thing::Kind::Prey, 300, 240, 1));            // right beside it
  w.things.push_back(thing(Thing::Kind::Prey, 400, 440, 2, 0.5));       // safe, below
  Memory m;
  auto d = decide(w, m);
  ASSERT_TRUE(d);
  EXPECT_GT(d->x, 0.5);  // away from the threat
  EXPECT_GT(d->y, 0);    // and towards the safe prey
  EXPECT_EQ(m.target, &keys[2]);
}

TEST(Autopilot, AFarThreatDoesNotDisturbTheChase) {
  World w = world();
  w.things.push_back(thing(Thing::Kind::Threat, 900, 500, 0, 1, 120));
  w.things.push_back(thing(Thing::Kind::Prey, 200, 240, 1));
  Memory m;
  auto d = decide(w, m);
  ASSERT_TRUE(d);
  EXPECT_LT(d->x, -0.99);
}

TEST(Autopilot, AProtectedFishIgnoresThreats) {
  World w = world();
  w.isProtected = true;
  w.things.push_back(thing(Thing::Kind::Threat, 420, 240, 0, 1, 120));
  w.things.push_back(thing(Thing::Kind::Pickup, 600, 240, 1));
  Memory m;
  auto d = decide(w, m);
  ASSERT_TRUE(d);
  EXPECT_NEAR(d->x, 1, 1e-9);
}

TEST(Autopilot, AThreatComingFastIsFledEarly) {
  // Out of reach where it is, but moving 20 a tick straight at the fish.
  auto at = [](double threatX) {
    World w = world();
    w.things.push_back(thing(Thing::Kind::Threat, threatX, 240, 0, 1, 60));
    w.things.back().danger = 100;
    w.things.push_back(thing(Thing::Kind::Prey, 400, 100, 1));
    return w;
  };
  Memory still;
  for (int i = 0; i < 3; ++i) decide(at(720), still);
  auto calm = decide(at(720), still);
  ASSERT_TRUE(calm);
  EXPECT_NEAR(still.flee.x, 0, 1e-9);  // a threat standing there is no concern yet

  Memory m;
  std::optional<engine::Point> d;
  for (int i = 0; i < 4; ++i) d = decide(at(780 - 20 * i), m);
  ASSERT_TRUE(d);
  EXPECT_LT(m.flee.x, -0.01);
  EXPECT_LT(d->x, calm->x - 0.05) << angleDeg(*d);  // already edging away from it
}

TEST(Autopilot, PinnedAgainstAWallItSlidesAlongIt) {
  World w = world(32, 240);                           // at the left edge of the screen
  w.background = engine::Bounds{0, -120, 1000, 600};  // and the camera can go no further left
  w.things.push_back(thing(Thing::Kind::Threat, 90, 250, 0, 1, 100));
  Memory m;
  auto d = decide(w, m);
  ASSERT_TRUE(d);
  EXPECT_NEAR(d->x, 0, 1e-9);
  EXPECT_LT(d->y, -0.99);  // away from the threat's side

  // Where the camera can still scroll, the edge is no wall: pushing on moves the level.
  World open = world(32, 240);
  open.things.push_back(thing(Thing::Kind::Threat, 90, 250, 0, 1, 100));
  Memory n;
  d = decide(open, n);
  ASSERT_TRUE(d);
  EXPECT_LT(d->x, -0.9);
}

TEST(Autopilot, GivesUpOnATargetItCannotCatch) {
  Memory m;
  const void* first = nullptr;
  bool switched = false;
  for (int i = 0; i < 400 && !switched; ++i) {
    World w = world();
    w.things.push_back(thing(Thing::Kind::Prey, 700, 240, 0, 2));
    w.things.push_back(thing(Thing::Kind::Prey, 100, 240, 1, 1));
    decide(w, m);
    if (!first) first = m.target;
    if (m.target && m.target != first) switched = true;
  }
  EXPECT_EQ(first, &keys[0]);
  EXPECT_TRUE(switched);
}

TEST(Autopilot, WithNothingToChaseItDriftsToTheMiddle) {
  World w = world(700, 400);
  Memory m;
  auto d = decide(w, m);
  ASSERT_TRUE(d);
  EXPECT_LT(d->x, 0);
  EXPECT_LT(d->y, 0);
  World mid = world(400, 240);
  EXPECT_FALSE(decide(mid, m));
}

}  // namespace
