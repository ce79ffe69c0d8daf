// SPDX-License-Identifier: GPL-3.0-or-later
// The numeric rules of a level run: growth bands, who eats whom, the bar after a death,
// cruising speeds, release paces and the emitter counters, flee and chase decisions.
#include <gtest/gtest.h>

#include <vector>

#include "game/play/play_rules.h"

using namespace game::rules;

namespace {

const Bands k254035{25, 40, 35};

struct GrowthCase {
  double bar;
  int current;
  bool won;
  int level;
  bool grows, wins;
};

TEST(PlayGrowth, BandsDecideSizeAndWin) {
  const std::vector<GrowthCase> cases = {
      {0, 1, false, 1, false, false},    {24.9, 1, false, 1, false, false},
      {25, 1, false, 2, true, false},    {64.99, 2, false, 2, false, false},
      {65, 2, false, 3, true, false},    {70, 1, false, 3, true, false},  // two bands in one bite
      {99.9, 3, false, 3, false, false}, {100, 3, false, 3, false, true},
      {130, 3, false, 3, false, true},   {100, 3, true, 3, false, false},  // won once only
      {30, 3, false, 3, false, false},                                     // never shrinks
      {10, 2, false, 2, false, false},                                     // below m1 with a larger start: no change
  };
  for (const auto& c : cases) {
    auto g = checkGrowth(c.bar, k254035, c.current, c.won);
    EXPECT_EQ(g.level, c.level) << "bar " << c.bar << " at size " << c.current;
    EXPECT_EQ(g.grows, c.grows) << "bar " << c.bar << " at size " << c.current;
    EXPECT_EQ(g.wins, c.wins) << "bar " << c.bar << " at size " << c.current;
  }
}

TEST(PlayGrowth, FractionalPercentsReachTheBandExactly) {
  // 0.9 added up does not land on 25 exactly in binary; the fish must grow all the same.
  double bar = 0;
  for (int i = 0; i < 250; ++i) bar += 0.1;
  ASSERT_NE(bar, 25.0);
  EXPECT_TRUE(checkGrowth(bar, k254035, 1, false).grows);
  double full = 0;
  for (int i = 0; i < 1000; ++i) full += 0.1;
  EXPECT_TRUE(checkGrowth(full, k254035, 3, false).wins);
}

TEST(PlayGrowth, RespawnBarIsTheStartOfTheBand) {
  EXPECT_DOUBLE_EQ(respawnBar(1, k254035), 0);
  EXPECT_DOUBLE_EQ(respawnBar(2, k254035), 25);
  EXPECT_DOUBLE_EQ(respawnBar(3, k254035), 65);
  EXPECT_DOUBLE_EQ(respawnBar(2, Bands{10, 50, 40}), 10);
  EXPECT_DOUBLE_EQ(respawnBar(3, Bands{10, 50, 40}), 60);
}

TEST(PlayEat, PlayerEatsItsSizeOrSmallerMouthOnBody) {
  const Contact mouthOnBody{"1", "2", 1, 1};
  struct Case {
    int player, prey;
    bool eats;
  };
  for (auto c :
       std::vector<Case>{{1, 1, true}, {1, 2, false}, {2, 1, true}, {2, 2, true}, {3, 3, true}, {3, 4, false}}) {
    EXPECT_EQ(playerEatsFish(c.player, {"fish", c.prey, false, false}, mouthOnBody), c.eats)
        << c.player << " vs " << c.prey;
  }
  // Pieces: only the mouth eats, and only a body is eaten.
  EXPECT_FALSE(playerEatsFish(2, {"fish", 1, false, false}, {"2", "2", 1, 1}));
  EXPECT_FALSE(playerEatsFish(2, {"fish", 1, false, false}, {"1", "1", 1, 1}));
  EXPECT_FALSE(playerEatsFish(2, {"fish", 1, false, false}, {"2", "1", 1, 1}));
  // A prey being eaten or protected, another layer, or not a fish.
  EXPECT_FALSE(playerEatsFish(2, {"fish", 1, true, false}, mouthOnBody));
  EXPECT_FALSE(playerEatsFish(2, {"fish", 1, false, true}, mouthOnBody));
  EXPECT_FALSE(playerEatsFish(2, {"fish", 1, false, false}, {"1", "2", 1, 2}));
  EXPECT_FALSE(playerEatsFish(2, {"vatnguyhiem", 1, false, false}, mouthOnBody));
}

TEST(PlayEat, SchoolFishEatOnlyStrictlySmaller) {
  const Contact c{"1", "2", 1, 1};
  EXPECT_TRUE(bootEatsFish(3, {"fish", 2, false, false}, c));
  EXPECT_FALSE(bootEatsFish(2, {"fish", 2, false, false}, c));  // equal sizes never
  EXPECT_FALSE(bootEatsFish(2, {"fish", 3, false, false}, c));
  EXPECT_FALSE(bootEatsFish(3, {"fish", 2, false, true}, c));  // a protected player
  EXPECT_FALSE(bootEatsFish(3, {"fish", 2, true, false}, c));  // already being eaten
  EXPECT_FALSE(bootEatsFish(3, {"fish", 2, false, false}, {"2", "2", 1, 1}));
}

TEST(PlayEat, PickupsNeedTheMouthAndTheLayer) {
  EXPECT_TRUE(playerEatsPickup({"sanvat", 0, false, false}, {"1", "", 1, 1}));
  EXPECT_FALSE(playerEatsPickup({"sanvat", 0, false, false}, {"2", "", 1, 1}));
  EXPECT_FALSE(playerEatsPickup({"sanvat", 0, false, false}, {"1", "", 1, 2}));
}

TEST(PlaySchool, SpeedListFollowsTheDoubleDivision) {
  auto near = [](const std::vector<double>& got, std::vector<double> want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9);
  };
  near(speedList(5, 5.6), {5.0, 5.1, 5.2, 5.3, 5.4, 5.5});
  near(speedList(5, 5.4), {5.0, 5.1, 5.2, 5.3, 5.4});
  near(speedList(5, 5.3), {5.0, 5.1, 5.2});
  near(speedList(5, 5), {5.0});
  near(speedList(6, 5), {6.0});
}

TEST(PlaySchool, FleeAndChaseDecisions) {
  // A fish the player can eat flees within distanceRun; a larger one chases within
  // distanceChase unless the player is protected; a running dash blocks a new one.
  EXPECT_EQ(hunt(2, 2, 29, 30, 10, false, false), Hunt::Flee);
  EXPECT_EQ(hunt(2, 2, 31, 30, 10, false, false), Hunt::Clear);
  EXPECT_EQ(hunt(2, 2, 29, 30, 10, false, true), Hunt::None);
  EXPECT_EQ(hunt(3, 2, 20, 60, 20, false, false), Hunt::Chase);
  EXPECT_EQ(hunt(3, 2, 20, 60, 20, true, false), Hunt::Clear);
  EXPECT_EQ(hunt(3, 2, 21, 60, 20, false, false), Hunt::Clear);
  EXPECT_EQ(hunt(2, 2, 0, 0, 0, false, false), Hunt::Flee);  // distanceRun 0: only when touching
}

TEST(PlayPickups, PaceLists) {
  EXPECT_EQ(pickupPace(30, 50).size(), 20u);
  EXPECT_EQ(pickupPace(30, 50).front(), 30);
  EXPECT_EQ(pickupPace(30, 50).back(), 49);
  EXPECT_EQ(pickupPace(3, 8), (std::vector<int>{3, 4, 5, 6, 7}));
  EXPECT_EQ(pickupPace(1, 1), (std::vector<int>{1}));
  EXPECT_EQ(bubblePace(6, 10), (std::vector<int>{6, 7, 8, 9}));
  EXPECT_TRUE(bubblePace(5, 5).empty());
}

TEST(PlayPickups, EmitterReleasesLoopPickupsThenFinishesOneIntervalLater) {
  PickupCounter c;
  std::vector<int> releases;
  int finishedAt = -1;
  for (int t = 1; t <= 200 && finishedAt < 0; ++t) {
    auto s = c.step(1, 2);  // pace 1: 0.1 a tick
    if (s == PickupCounter::Step::Release) releases.push_back(t);
    if (s == PickupCounter::Step::Finished) finishedAt = t;
  }
  ASSERT_EQ(releases.size(), 2u);
  // The first needs the accumulator past 2, each later one 1 more (about 10 ticks at pace 1).
  EXPECT_NEAR(releases[0], 21, 1);
  EXPECT_NEAR(releases[1] - releases[0], 10, 1);
  EXPECT_NEAR(finishedAt - releases[1], 10, 1);
  EXPECT_FALSE(c.isLoop);
  EXPECT_EQ(c.step(1, 2), PickupCounter::Step::None);
}

TEST(PlayPickups, EndlessEmitterKeepsReleasing) {
  PickupCounter c;
  int n = 0;
  for (int t = 0; t < 2000; ++t)
    if (c.step(1, 0) == PickupCounter::Step::Release) ++n;
  EXPECT_GT(n, 150);
  EXPECT_TRUE(c.isLoop);
}

TEST(PlayPickups, BubbleCounterPace) {
  BubbleCounter b;
  int n = 0;
  for (int t = 0; t < 1300; ++t)
    if (b.step(7)) ++n;  // 0.07 a tick: the first after 29 ticks, then one every 15
  EXPECT_NEAR(n, 1 + (1300 - 29) / 15, 1);
}

}  // namespace
