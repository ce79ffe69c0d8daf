// SPDX-License-Identifier: GPL-3.0-or-later
// The autopilot's choices: chase what it may eat, leave alone what sits next to a threat,
// flee what can eat it, slide along walls, give up on targets it cannot catch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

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
  EXPECT_GE(d->y, 0);    // and not away from the safe prey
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

TEST(Autopilot, PreyInTheWayOfAThreatComingFastIsLeftAlone) {
  // Prey to the right; a threat on the same row beyond it, standing or coming at 20 a decision.
  auto at = [](double threatX) {
    World w = world();
    w.things.push_back(thing(Thing::Kind::Threat, threatX, 240, 0, 1, 60));
    w.things.push_back(thing(Thing::Kind::Prey, 560, 240, 1));
    return w;
  };
  Memory still;
  std::optional<engine::Point> calm;
  for (int i = 0; i < 4; ++i) calm = decide(at(720), still);
  ASSERT_TRUE(calm);
  EXPECT_GT(calm->x, 0.9);  // a threat standing there is no concern yet
  EXPECT_EQ(still.target, &keys[1]);

  Memory m;
  std::optional<engine::Point> d;
  for (int i = 0; i < 4; ++i) d = decide(at(780 - 20 * i), m);
  EXPECT_NE(m.target, &keys[1]);
  if (d) {
    EXPECT_LT(d->x, 0.3) << angleDeg(*d);
  }
}

// The world as the fish moves at its speed in the way it chose (it may sink 10 below the
// bottom edge, as in a level), a threat moved by `move` every decision; the closest its box
// came to the threat's box.
template <class Move>
double closestOver(int decisions, World w, Thing threat, Move move, std::vector<Thing> others = {}) {
  Memory m;
  double closest = 1e9;
  for (int i = 0; i < decisions; ++i) {
    World now = w;
    now.things = others;
    now.things.push_back(threat);
    auto d = decide(now, m);
    const double step = w.speed * game::autopilot::kThinkEvery;
    if (d) {
      w.x = std::clamp(w.x + d->x * step, w.background->xMin + w.w / 2, w.background->xMax - w.w / 2);
      w.y = std::clamp(w.y + d->y * step, w.background->yMin + w.h / 2, w.background->yMax - w.h / 2 + 10);
    }
    move(threat, w);
    closest = std::min(closest, std::max(std::abs(w.x - threat.x) - (w.w + threat.w) / 2,
                                         std::abs(w.y - threat.y) - (w.h + threat.h) / 2));
  }
  return closest;
}

TEST(Autopilot, KeepsClearOfAWideBodyByItsEdgesNotItsMiddle) {
  // A hazard angel 300 wide crossing left along the fish's row: its middle is far, its front
  // edge near. The prey just ahead of that edge is left alone, the one below is taken, and
  // the fish never touches the body as it passes.
  World w = world();
  Thing angel = thing(Thing::Kind::Threat, 660, 240, 0, 1, 300);
  angel.h = 140;
  angel.velocity = engine::Point{-9, 0};
  w.things.push_back(angel);
  w.things.push_back(thing(Thing::Kind::Prey, 470, 240, 1, 2));
  w.things.push_back(thing(Thing::Kind::Prey, 400, 420, 2, 1));
  Memory m;
  auto d = decide(w, m);
  ASSERT_TRUE(d);
  EXPECT_EQ(m.target, &keys[2]);
  EXPECT_GT(d->y, 0.9);

  World alone = world();
  auto slide = [](Thing& t, const World&) { t.x -= 9; };
  EXPECT_GT(closestOver(120, alone, angel, slide), 0);
}

TEST(Autopilot, StepsOutFromUnderAFallingBomb) {
  // A bomb falls faster and faster from straight above; the fish sits in the middle with
  // nothing to chase. It moves aside in time and is never hit.
  World w = world();
  Thing bomb = thing(Thing::Kind::Threat, 400, 40, 0, 1, 64);
  bomb.h = 64;
  bomb.velocity = engine::Point{0, 4};
  bomb.fall = 0.85;
  auto drop = [](Thing& t, const World&) {
    t.y += t.velocity->y + t.fall / 2;
    t.velocity->y += t.fall;
  };
  EXPECT_GT(closestOver(40, w, bomb, drop), 0);
}

TEST(Autopilot, AHunterDrivingItIntoACornerDoesNotCatchIt) {
  // From the bottom right corner of the level, a hunter a little slower than the fish comes
  // straight at it, again and again; prey sits behind the hunter. A fish that only backs
  // away is cornered: this one gets round.
  World w = world(960, 580);
  Thing hunter = thing(Thing::Kind::Threat, 820, 480, 0, 1, 110);
  hunter.h = 60;
  auto chase = [](Thing& t, const World& me) {
    const double dx = me.x - t.x, dy = me.y - t.y, d = std::hypot(dx, dy);
    if (d > 1e-9) {
      t.x += dx / d * 6;
      t.y += dy / d * 6;
    }
  };
  std::vector<Thing> prey{thing(Thing::Kind::Prey, 200, 200, 1)};
  EXPECT_GT(closestOver(200, w, hunter, chase, prey), 0);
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
