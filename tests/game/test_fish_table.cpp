// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "game/play/fish_table.h"

namespace cf = game::classFish;

// Types count from 1, so 0 and 18 are the nearest values outside the table and must give null. The
// size is asserted first because the loop dereferences get(t) for each type up to 17.
TEST(ClassFish, SeventeenRowsWithCyclesInsideTheirFrames) {
  ASSERT_EQ(cf::rows().size(), 17u);
  EXPECT_EQ(cf::get(0), nullptr);
  EXPECT_EQ(cf::get(18), nullptr);
  EXPECT_EQ(cf::level(), (std::vector<int>{1, 2, 3}));
  for (int t = 1; t <= 17; ++t) {
    SCOPED_TRACE("type " + std::to_string(t));
    const cf::Row& r = *cf::get(t);
    EXPECT_EQ(r.type, t);
    EXPECT_EQ(r.pathImg, "img_fish" + std::to_string(t) + "_.png");
    EXPECT_EQ(r.physicName(), "img_fish" + std::to_string(t));
    // A cycle must be an unbroken rising run within 1 to numImg: 4, 5, 6 passes, 4, 6 does not.
    // The ASSERT leaves just this lambda, so the row's other checks still run.
    auto inside = [&](const std::vector<int>& cycle) {
      ASSERT_FALSE(cycle.empty());
      for (size_t i = 0; i < cycle.size(); ++i) {
        EXPECT_GE(cycle[i], 1);
        EXPECT_LE(cycle[i], r.numImg);
        if (i) {
          EXPECT_EQ(cycle[i], cycle[i - 1] + 1);
        }
      }
    };
    inside(r.frameSwim);
    if (r.frameSlew) inside(*r.frameSlew);
    if (r.frameEat) inside(*r.frameEat);
    const bool large = t >= 10 && t <= 13;
    EXPECT_EQ(r.levelFish == 4, large);
    EXPECT_EQ(cf::isLargeType(t), large);
    EXPECT_EQ(r.frameSlew.has_value(), !large);
    // Type 10 is the one large fish with an eating cycle; 11 to 13 have none.
    EXPECT_EQ(r.frameEat.has_value(), t <= 10 || t >= 14);
    EXPECT_EQ(r.speedRun.has_value(), !large);
    EXPECT_EQ(r.sizeBoot.size(), large ? 1u : 3u);
    const bool player = t == 4 || t == 8 || t == 9 || t == 14 || t == 15;
    EXPECT_EQ(cf::isPlayerType(t), player);
    if (player) {
      EXPECT_EQ(r.sizePlayer->size(), 3u);
    }
    for (const auto& s : r.sizeBoot) {
      EXPECT_EQ(s.x, s.y);
    }
    // the last frame of the last cycle is the last image
    int last = r.frameSwim.back();
    // Each cycle rises by one, so its back() is its highest frame. For types 11 to 13, with
    // neither optional cycle, swimming alone has to reach numImg.
    if (r.frameSlew) last = std::max(last, r.frameSlew->back());
    if (r.frameEat) last = std::max(last, r.frameEat->back());
    EXPECT_EQ(last, r.numImg);
  }
}

TEST(ClassFish, RowsAsTheGameDrawsThem) {
  // type 8 never swims on frame 1; every other small type starts there
  EXPECT_EQ(cf::get(8)->frameSwim.front(), 2);
  for (int t : {1, 2, 3, 4, 5, 6, 7, 9, 14, 15, 16, 17}) {
    EXPECT_EQ(cf::get(t)->frameSwim.front(), 1) << t;
  }
  // a type-2 school fish at size 3: 0.72 both ways, swimming at 0.2
  EXPECT_EQ(cf::bootScale(2, 3)->x, 0.72);
  EXPECT_EQ(cf::bootScale(2, 3)->y, 0.72);
  EXPECT_EQ(cf::get(2)->speedFrameSwim, 0.2);
  // drawn size does not decide who eats whom: type 5 at size 3 is bigger than type 1
  EXPECT_GT(cf::bootScale(5, 3)->x, cf::bootScale(1, 3)->x);
  EXPECT_EQ(cf::get(5)->frameEat, std::vector<int>{1});
  EXPECT_EQ(cf::get(10)->velocity, 28);
  EXPECT_EQ(cf::bootScale(10, 1)->x, 1.2);
  EXPECT_EQ(cf::bootScale(11, 3)->x, 0.6);  // large fish have one size
  EXPECT_EQ(cf::playerScale(9, 3)->x, 1.1);
  EXPECT_EQ(cf::playerScale(8, 1)->x, 0.28);
  EXPECT_FALSE(cf::playerScale(1, 1).has_value());
  // Small fish have sizes 1 to 3, so size 4 gives no value, as does a type outside the table.
  EXPECT_FALSE(cf::bootScale(1, 4).has_value());
  EXPECT_FALSE(cf::bootScale(99, 1).has_value());
  // The frame number goes between the underscore and the extension of pathImg: img_fish1_.png
  // becomes img_fish1_1.png up to img_fish1_27.png.
  const auto frames = cf::get(1)->framePaths();
  ASSERT_EQ(frames.size(), 27u);
  EXPECT_EQ(frames.front(), "images/img_fish1_1.png");
  EXPECT_EQ(frames.back(), "images/img_fish1_27.png");
  EXPECT_EQ(cf::get(10)->framePaths().back(), "images/img_fish10_13.png");
  EXPECT_EQ(cf::get(3)->stillPath(), "images/img_fish3_1.png");
}
