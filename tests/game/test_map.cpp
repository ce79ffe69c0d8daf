// SPDX-License-Identifier: GPL-3.0-or-later
// The level map: open dots and milestone colours, choice and start modes, the blink and the
// hand-over to the level loading, dot touches, play on a milestone, key navigation over the
// dots and the buttons, and the back key.
#include "test_menu_fixture.h"

#include "game/state/options.h"
#include "game/state/progress.h"
#include "game/state/screen_flags.h"
#include "game/play/level_data.h"

namespace screensb {
namespace {

class MapTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    if (IsSkipped()) return;
    toMenu(savedRecord(1));
  }
  // The map for `level`, as the menu or a popup opens it.
  void openMap(int level, const std::string& active, bool select) {
    game::setLevel(level);
    nlohmann::json params = {{"active", active}, {"select", select}, {"nameFile", "scripts.menu"}};
    rt().scenes().loadScene(game::kMapScene, params);
    rt().scenes().gotoScene(game::kMapScene, {.effect = "fade", .time = 500, .params = params});
    ASSERT_TRUE(until(game::kMapScene, 2000));
  }
  void backToMenu() {
    rt().scenes().gotoScene(game::kMenuScene,
                            {.effect = "", .time = 0, .params = {{"nameFile", rt().scenes().currentId()}}});
    ASSERT_TRUE(until(game::kMenuScene, 2000));
  }
  static engine::Point place(int level) { return *game::mapLayout::levelPlace(level); }
  static std::vector<int> openDots() { return dump("map")["openDots"].get<std::vector<int>>(); }
  static std::string colour(int milestone) { return dump("map")["milestones"][std::to_string(milestone)]; }
};

TEST_F(MapTest, OpenDotsAndMilestoneColoursFollowTheLevel) {
  struct Case {
    int level;
    std::vector<int> open;
    std::vector<int> colour;  // milestones in colour; the others grey
  };
  std::vector<int> upTo12 = {1, 2, 3, 4, 6, 7, 8, 9, 10, 11};
  std::vector<int> upTo13 = upTo12;
  upTo13.push_back(13);
  for (const auto& c :
       {Case{1, {1}, {}}, Case{7, {1, 2, 3, 4, 6, 7}, {5}}, Case{12, upTo12, {5, 12}}, Case{13, upTo13, {5, 12}}}) {
    SCOPED_TRACE(c.level);
    openMap(c.level, "new", true);
    EXPECT_EQ(openDots(), c.open);
    for (int m : {5, 12, 21, 32, 44}) {
      const bool inColour = std::find(c.colour.begin(), c.colour.end(), m) != c.colour.end();
      EXPECT_EQ(colour(m), inColour ? "colour" : "grey") << m;
    }
    EXPECT_EQ(dump("map")["mark"]["alpha"], 0);
    if (c.level == 7) shot("map_choice_7_en");
    backToMenu();
  }
  // Every level of the table has a place on the chart.
  for (int l = 1; l <= game::levelData::count(); ++l) EXPECT_TRUE(game::mapLayout::levelPlace(l)) << l;
}

TEST_F(MapTest, TouchingADotChoosesItBlinksAndStartsItTwoSecondsLater) {
  openMap(7, "new", true);
  EXPECT_EQ(script("expect audio.1.sound map\n"), 0);
  auto p = place(3);
  tap(p.x, p.y);
  auto d = dump("map");
  EXPECT_TRUE(d["chosen"]);
  EXPECT_EQ(game::progress().level, 3);
  EXPECT_EQ(openDots(), (std::vector<int>{1, 2}));  // 3, 4, 6 and 7 are closed dots again
  EXPECT_DOUBLE_EQ(d["mark"]["x"].get<double>(), p.x);
  EXPECT_DOUBLE_EQ(d["mark"]["y"].get<double>(), p.y);
  EXPECT_EQ(colour(5), "grey");
  EXPECT_FALSE(d["buttons"]["back"]);
  EXPECT_FALSE(d["buttons"]["play"]);
  EXPECT_FALSE(game::screenFlags().isShowScene);  // no keys or back any more
  // A second touch on another dot does nothing.
  auto q = place(1);
  tap(q.x, q.y);
  EXPECT_EQ(game::progress().level, 3);
  shot("map_chosen_3");
  wait(1700);
  EXPECT_EQ(rt().scenes().currentId(), game::kMapScene);
  ASSERT_TRUE(until("scripts.loadgame", 1000));
  EXPECT_EQ(game::progress().level, 3);
}

TEST_F(MapTest, PlayOnAMilestoneStartsTheLevelBeforeIt) {
  struct Case {
    int open, starts;
  };
  for (const auto& c : {Case{12, 11}, Case{13, 13}, Case{5, 4}, Case{1, 1}}) {
    SCOPED_TRACE(c.open);
    openMap(c.open, "new", true);
    tap(750, 430);
    EXPECT_EQ(game::progress().level, c.starts);
    EXPECT_EQ(dump("map")["blinking"], "mark");
    ASSERT_TRUE(until("scripts.loadgame", 3000));
    EXPECT_EQ(game::progress().level, c.starts);
    backToMenu();
  }
}

TEST_F(MapTest, NextAddsOneAndAMilestoneBlinksItsPicture) {
  struct Case {
    int from, to;
    const char* blinking;
  };
  for (const auto& c : {Case{4, 5, "milestone2"}, Case{43, 44, "milestone6"}, Case{5, 6, "mark"}}) {
    SCOPED_TRACE(c.from);
    openMap(c.from, "next", false);
    EXPECT_EQ(game::progress().level, c.to);
    auto d = dump("map");
    EXPECT_EQ(d["mode"], "start");
    EXPECT_EQ(d["blinking"], c.blinking);
    EXPECT_EQ(d["buttons"], nullptr);
    if (c.from == 4) shot("map_next_milestone5");
    // The back key does nothing in start mode.
    press("back");
    ASSERT_TRUE(until("scripts.loadgame", 3000));
    EXPECT_EQ(game::progress().level, c.to);
    backToMenu();
  }
}

TEST_F(MapTest, DotKeysSkipMilestonesStopAtTheEndsAndRepeatWhileHeld) {
  openMap(13, "new", true);
  press("up");  // dot mode, on level 1
  EXPECT_TRUE(dump("map")["dotMode"]);
  EXPECT_EQ(dump("map")["dotIndex"], 1);
  press("left");  // stays on 1
  EXPECT_EQ(dump("map")["dotIndex"], 1);
  struct Step {
    const char* key;
    int dot;
  };
  for (const auto& s :
       {Step{"right", 2}, Step{"right", 3}, Step{"right", 4}, Step{"right", 6}, Step{"left", 4}, Step{"up", 6}}) {
    SCOPED_TRACE(s.key);
    press(s.key);
    EXPECT_EQ(dump("map")["dotIndex"], s.dot);
  }
  // Held: one step, then after 200 ms one every 100 ms, up to the last open dot.
  keyDown("right");
  wait(40);
  EXPECT_EQ(dump("map")["dotIndex"], 7);
  wait(200 + 2 * 100);
  EXPECT_GE(dump("map")["dotIndex"].get<int>(), 9);
  wait(1500);
  EXPECT_EQ(dump("map")["dotIndex"], 13);  // past 12, the milestone
  keyUp("right");
  wait(300);
  press("right");
  EXPECT_EQ(dump("map")["dotIndex"], 13);
  wait(200);
  EXPECT_DOUBLE_EQ(dump("cursor")["x"].get<double>(), place(13).x);
  // Select chooses the dot under the cursor.
  press("left");
  press("center");
  EXPECT_EQ(game::progress().level, 11);
  EXPECT_TRUE(dump("map")["chosen"]);
  ASSERT_TRUE(until("scripts.loadgame", 3000));
  EXPECT_EQ(game::progress().level, 11);
}

TEST_F(MapTest, ButtonKeysWrapAndBackReturnsToTheMenu) {
  openMap(7, "new", true);
  press("right");  // nothing focused: play
  EXPECT_EQ(dump("map")["focusedButton"], 2);
  press("right");
  EXPECT_EQ(dump("map")["focusedButton"], 1);
  press("left");
  EXPECT_EQ(dump("map")["focusedButton"], 2);
  press("up");
  press("down");  // back to the buttons, on the one focused
  EXPECT_FALSE(dump("map")["dotMode"]);
  EXPECT_EQ(dump("map")["focusedButton"], 2);
  // The back key goes to the menu.
  press("back");
  ASSERT_TRUE(until(game::kMenuScene, 3000));
  EXPECT_FALSE(rt().scenes().isLoaded(game::kMapScene));
}

TEST_F(MapTest, VietnameseMapShowsItsName) {
  game::setLanguage("vn");
  openMap(21, "new", true);
  EXPECT_EQ(colour(21), "colour");
  EXPECT_EQ(colour(32), "grey");
  shot("map_choice_21_vn");
}

}  // namespace
}  // namespace screensb
