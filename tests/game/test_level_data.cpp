// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "game/state/game_config.h"
#include "game/play/fish_table.h"
#include "game/play/level_data.h"

namespace ld = game::levelData;
namespace cf = game::classFish;

namespace {

// Effort to win a level, roughly: fish to eat at the smallest size over what one is worth,
// weighted by how many predators hunt the player meanwhile.
struct Pressure {
  // Adds up the fish in the schools (sl), not the number of schools.
  double predators = 0;  // school fish above size 1
  double chase = 0;      // their largest chase distance
};

// Schools of 10 at size 1, 4 at size 2 chasing 20 and 3 at size 3 chasing 50 give predators 7 and
// chase 50. The optional fields are read unchecked, so every school must have them; the test of
// complete levels asserts that.
Pressure pressure(const ld::Level& l) {
  Pressure p;
  for (const auto& b : l.BootFish) {
    if (*b.levelFish > 1) {
      p.predators += b.sl;
      p.chase = std::max(p.chase, *b.distanceChase);
    }
  }
  return p;
}

}  // namespace

TEST(LevelData, FortyFourCompleteLevels) {
  ASSERT_EQ(ld::count(), 44);
  EXPECT_EQ(ld::count(), game::kLevelCount);  // data.txt is clamped to the same number
  // Levels are numbered from 1, so 0 and 45 are the nearest numbers outside the range, and both
  // give null.
  EXPECT_EQ(ld::get(0), nullptr);
  EXPECT_EQ(ld::get(45), nullptr);
  const auto& music = game::config().list_soundtrack_ingame;
  for (int n = 1; n <= ld::count(); ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const ld::Level& l = *ld::get(n);
    ASSERT_TRUE(l.MyFish.complete());
    // The three targets are shares of the whole and must add up to exactly 100, as 25, 40 and 35
    // do in level 1.
    EXPECT_EQ(ld::targetSum(l.MyFish), 100.0);
    for (double t : *l.MyFish.muctieu) {
      EXPECT_GT(t, 0);
    }
    EXPECT_EQ(*l.MyFish.levelFish, 1);
    EXPECT_TRUE(cf::isPlayerType(*l.MyFish.typeFish));
    // Searching backwards from position 0 can only match at the start, so this checks the prefix.
    EXPECT_EQ(l.Scene.background.rfind("images/bg", 0), 0u);
    ASSERT_TRUE(l.Scene.bgbottom.has_value());
    EXPECT_NE(std::find(music.begin(), music.end(), l.Scene.audio), music.end());
    // Comparing the two booleans checks both directions: each milestone plays this track, and no
    // other level does.
    EXPECT_EQ(l.Scene.audio == "nhacnenthuthach", ld::isMilestone(n));

    std::set<int> sizes;
    for (const auto& b : l.BootFish) {
      ASSERT_TRUE(b.complete());
      EXPECT_GT(b.sl, 0);
      ASSERT_NE(cf::get(*b.typeFish), nullptr);
      EXPECT_FALSE(cf::isLargeType(*b.typeFish));
      EXPECT_NE(*b.typeFish, *l.MyFish.typeFish) << "a school fish looking like the player";
      EXPECT_GE(*b.levelFish, 1);
      EXPECT_LE(*b.levelFish, 3);
      EXPECT_GT(*b.percent, 0);
      // A school may leave its velocity out, as the first one in level 1 does. When given, the
      // range may be a single value but not reversed.
      if (b.velocity) {
        EXPECT_LE(b.velocity->min, b.velocity->max);
      }
      sizes.insert(*b.levelFish);
    }
    // The set drops repeats, so several schools may share a size, but a level lacking size 1, 2 or
    // 3 fails.
    EXPECT_EQ(sizes, (std::set<int>{1, 2, 3})) << "prey at every size";

    // Sharks and angels crossing during play carry what their actors need; a level has at
    // most one bonus angel.
    for (const auto& a : l.FishLarge) {
      ASSERT_TRUE(a.type == "shark" || a.type == "tienca");
      // These are presence checks on optionals, so a value of 0 passes. They are fatal because the
      // type is dereferenced right after.
      ASSERT_TRUE(a.typeFish && a.timeRandom && a.velocity && a.loop);
      EXPECT_TRUE(cf::isLargeType(*a.typeFish));
    }
    int stars = 0, angels = 0;
    for (const auto& a : l.Sanvat) {
      ASSERT_TRUE(a.type == "star" || a.type == "1up" || a.type == "tienca");
      ASSERT_TRUE(a.timeRandom && a.velocity && a.loop);
      EXPECT_LE(a.timeRandom->min, a.timeRandom->max);
      if (a.type == "star") {
        ++stars;
        EXPECT_TRUE(a.score && a.percent);
      }
      // An angel among these extras must be type 11 or 12, carry a star as its food and leave
      // isHoly unset. Only angels in this list are counted, not those in FishLarge.
      if (a.type == "tienca") {
        ++angels;
        ASSERT_TRUE(a.typeFish);
        EXPECT_TRUE(*a.typeFish == 11 || *a.typeFish == 12);
        EXPECT_EQ(a.food, std::optional<std::string>("star"));
        EXPECT_FALSE(a.isHoly.has_value());
      }
    }
    EXPECT_GE(stars, 1);
    EXPECT_LE(angels, 1);
  }
}

TEST(LevelData, FirstAndLastLevelsAsGiven) {
  const ld::Level& l1 = *ld::get(1);
  EXPECT_EQ(l1.Scene.background, "images/bg1.jpg");
  EXPECT_EQ(l1.Scene.bgbottom, std::optional<std::string>("images/bgbottom1.png"));
  EXPECT_EQ(l1.Scene.audio, "nhacnen1");
  EXPECT_EQ(*l1.MyFish.typeFish, 8);
  EXPECT_EQ(*l1.MyFish.muctieu, (std::array<double, 3>{25, 40, 35}));
  ASSERT_EQ(l1.BootFish.size(), 4u);
  EXPECT_FALSE(l1.BootFish[0].velocity.has_value());
  EXPECT_EQ(l1.BootFish[0].sl, 10);
  EXPECT_EQ(l1.BootFish[1].velocity->max, 5.6);
  EXPECT_EQ(*l1.BootFish[3].typeFish, 9);
  EXPECT_EQ(*l1.BootFish[3].percent, 5);
  ASSERT_EQ(l1.Sanvat.size(), 1u);
  EXPECT_EQ(*l1.Sanvat[0].loop, 2);
  // Every level must have a star, and this one has a single extra, so there is no room for an
  // angel and the lookup gives null.
  EXPECT_EQ(ld::bonusAngel(l1), nullptr);

  const ld::Level& l2 = *ld::get(2);
  ASSERT_EQ(l2.BootFish.size(), 3u);
  EXPECT_EQ(*l2.BootFish[1].typeFish, 1);
  EXPECT_EQ(*l2.BootFish[2].distanceRun, 60);
  EXPECT_EQ(*l2.BootFish[2].distanceChase, 20);
  const ld::LevelActor* a2 = ld::bonusAngel(l2);
  ASSERT_NE(a2, nullptr);
  EXPECT_EQ(*a2->typeFish, 12);
  EXPECT_EQ(*a2->distanceDrop, 140);
  EXPECT_EQ(*a2->y, 120);

  const ld::Level& l44 = *ld::get(44);
  ASSERT_EQ(l44.Sanvat.size(), 3u);
  EXPECT_EQ(l44.Sanvat[0].type, "star");
  EXPECT_EQ(*l44.Sanvat[0].score, 50);
  EXPECT_EQ(*l44.Sanvat[0].percent, 2.5);
  EXPECT_EQ(*l44.Sanvat[0].loop, 0);
  EXPECT_EQ(l44.Sanvat[1].type, "1up");
  EXPECT_EQ(*l44.Sanvat[1].loop, 5);
  EXPECT_EQ(l44.Sanvat[1].timeRandom->max, 60);
  const ld::LevelActor* a44 = ld::bonusAngel(l44);
  ASSERT_NE(a44, nullptr);
  EXPECT_EQ(*a44->typeFish, 11);
  EXPECT_EQ(*a44->distanceDrop, 130);
}

TEST(LevelData, DifficultyRisesWithMilestonesAsPeaks) {
  const std::vector<int> m = {5, 12, 21, 32, 44};
  EXPECT_EQ(ld::milestones(), m);
  for (int n = 1; n <= 44; ++n) {
    // Checks every level, so a milestone missing from isMilestone fails just as an extra one does.
    EXPECT_EQ(ld::isMilestone(n), std::find(m.begin(), m.end(), n) != m.end());
  }

  // A milestone asks more than the levels on either side of it.
  for (int n : m) {
    SCOPED_TRACE("milestone " + std::to_string(n));
    const Pressure at = pressure(*ld::get(n));
    // Milestone 5 is held against levels 4 and 6. The last, 44, has only 43 beside it, since there
    // is no level 45.
    for (int side : {n - 1, n + 1}) {
      if (side > 44) continue;
      const Pressure p = pressure(*ld::get(side));
      EXPECT_GT(at.predators, p.predators);
      EXPECT_GT(at.chase, p.chase);
      // Predators and chase must be strictly greater at the milestone, but the first target may
      // equal its neighbour's.
      EXPECT_GE((*ld::get(n)->MyFish.muctieu)[0], (*ld::get(side)->MyFish.muctieu)[0]);
    }
  }
  // Outside the milestones the ramp never falls back: predators and their reach grow,
  // the growth a small prey gives shrinks.
  int prev = 0;
  // prev is the last level that was not a milestone, and 0 until there is one. Level 2 only sets
  // it, so level 1 stays outside the ramp. The continue leaves prev alone, so level 6 is compared
  // with level 4 and the peak at 5 does not count as a fall.
  for (int n = 2; n <= 44; ++n) {
    if (ld::isMilestone(n)) continue;
    if (prev) {
      SCOPED_TRACE("level " + std::to_string(n));
      const Pressure a = pressure(*ld::get(prev)), b = pressure(*ld::get(n));
      EXPECT_GE(b.predators, a.predators);
      EXPECT_GE(b.chase, a.chase);
      // The smallest percent among the size 1 schools, starting from 100. Taking the minimum means
      // one less filling school is enough to lower a level's figure.
      auto smallPercent = [](const ld::Level& l) {
        double p = 100;
        for (const auto& f : l.BootFish)
          if (*f.levelFish == 1) p = std::min(p, *f.percent);
        return p;
      };
      EXPECT_LE(smallPercent(*ld::get(n)), smallPercent(*ld::get(prev)));
    }
    prev = n;
  }
  // All five player types are used.
  std::set<int> players;
  for (const auto& l : ld::levels()) players.insert(*l.MyFish.typeFish);
  // Equality works both ways: each of the five types plays at least one level, and no level uses
  // another.
  EXPECT_EQ(players, (std::set<int>{4, 8, 9, 14, 15}));
}

TEST(LevelData, SizeStarts) {
  ld::LevelMyFish f;
  // Without targets the sum is 0, so an incomplete level can be asked without a check first.
  EXPECT_EQ(ld::targetSum(f), 0);
  f.muctieu = std::array<double, 3>{25, 40, 35};
  // Each size starts where the targets before it end: 0, then 25, then 25 + 40 = 65. The last
  // target, 35, only leads up to 100 and starts nothing.
  EXPECT_EQ(ld::sizeStarts(f), (std::array<double, 3>{0, 25, 65}));
}
