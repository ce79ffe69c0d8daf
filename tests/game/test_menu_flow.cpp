// SPDX-License-Identifier: GPL-3.0-or-later
// The game loop across scenes: menu, map, level, complete, map, next level; and continuing
// a saved game after a restart.
#include "test_menu_fixture.h"

#include "game/state/level_run.h"
#include "game/state/progress.h"
#include "game/state/screen_flags.h"
#include "game/play/boot_fish.h"
#include "game/play/my_fish.h"
#include "game/scenes/level.h"

namespace screensb {
namespace {

class FlowTest : public GameTest {
 protected:
  static std::shared_ptr<game::MyFish> me() {
    auto a = game::currentPlayArea();
    return a ? a->myFish : nullptr;
  }
  static int piece(const game::Body& b, const std::string& id) {
    for (size_t i = 0; i < b.pieces.size(); ++i)
      if (b.pieces[i].id == id) return static_cast<int>(i) + 1;
    return 0;
  }
  // Plays the level to its win: the bar nearly full, one bite of a small fish.
  static void winLevel() {
    for (int i = 0; i < 30 * 20 && !game::levelRun().isPlaygame; ++i) rt().tick();
    ASSERT_TRUE(game::levelRun().isPlaygame);
    for (int i = 0; i < 30 * 10 && me() && me()->isProtected(); ++i) rt().tick();
    ASSERT_TRUE(me() && !me()->isProtected());
    std::shared_ptr<game::BootFish> prey;
    for (auto& f : game::currentPlayArea()->bootFish)
      if (f && f->levelFish() == 1 && f->body) prey = f;
    ASSERT_TRUE(prey);
    game::setMuctieu(99.5);
    game::BodyCollision e{engine::ContactPhase::Began, me()->body, prey->body, piece(*me()->body, "1"),
                          piece(*prey->body, "2")};
    me()->onCollision(e);
    for (int i = 0; i < 30 * 30 && dump("popup")["kind"] != "complete"; ++i) rt().tick();
    ASSERT_EQ(dump("popup")["kind"], "complete");
    wait(1000);  // slid in, keys on
  }
  static void tapPopupButton(const std::string& name) {
    auto p = game::currentPopup();
    ASSERT_TRUE(p && p->buttons.count(name));
    auto b = p->buttons.at(name)->contentBounds();
    tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  }
};

TEST_F(FlowTest, WinningLevelThreeWithSevenOpenThenNextThenContinueAfterARestart) {
  toMenu(savedRecord(7));
  tap(500, 300);
  ASSERT_TRUE(until(game::kMapScene, 3000));
  auto p = *game::mapLayout::levelPlace(3);
  tap(p.x, p.y);
  ASSERT_TRUE(until("scripts.level", 12000));
  EXPECT_EQ(game::progress().level, 3);
  winLevel();
  auto rec = dataFile();
  EXPECT_EQ(rec["levelOpen"], 7);
  EXPECT_EQ(rec["levelCurrent"], 3);
  const int score = game::progress().totalscore;
  const int lives = game::progress().lifeFish;
  EXPECT_EQ(rec["totalScore"], score);
  EXPECT_EQ(rec["lifeFish"], lives);

  // Next: the map adds one and starts level 4 by itself.
  tapPopupButton("next");
  ASSERT_TRUE(until(game::kMapScene, 3000));
  EXPECT_EQ(dump("map")["mode"], "start");
  EXPECT_EQ(game::progress().level, 4);
  ASSERT_TRUE(until("scripts.level", 12000));
  EXPECT_EQ(game::progress().level, 4);

  // The game is closed half-way through level 4 and started again: continue resumes at the
  // level after the last one won, with the totals of that moment.
  restart();
  ASSERT_TRUE(until(game::kMenuScene, 9000));
  EXPECT_EQ(game::progress().level, 7);
  tap(500, 300);
  wait(600);
  ASSERT_EQ(dump("popup")["kind"], "playgame");
  shot("menu_playgame_en");
  tapPopupButton("continue");
  ASSERT_TRUE(until(game::kMapScene, 3000));
  EXPECT_EQ(dump("map")["mode"], "start");
  EXPECT_EQ(game::progress().level, 4);
  EXPECT_EQ(game::progress().totalscore, score);
  EXPECT_EQ(game::progress().lifeFish, lives);
  ASSERT_TRUE(until("scripts.level", 12000));
  EXPECT_EQ(game::progress().level, 4);
  EXPECT_EQ(game::progress().totalscore, score);
  EXPECT_EQ(game::progress().lifeFish, lives);
}

TEST_F(FlowTest, LeavingALevelComesBackToALivingMenu) {
  toMenu(savedRecord(1));
  tap(500, 300);
  ASSERT_TRUE(until("scripts.level", 12000));
  for (int i = 0; i < 30 * 20 && !game::levelRun().isPlaygame; ++i) rt().tick();
  ASSERT_TRUE(game::levelRun().isPlaygame);
  press("back");
  wait(1000);
  ASSERT_EQ(dump("popup")["kind"], "pause");
  tapPopupButton("home");
  wait(1000);
  ASSERT_EQ(dump("popup")["kind"], "exit");
  tapPopupButton("yesexit");
  ASSERT_TRUE(until(game::kMenuScene, 3000));
  EXPECT_FALSE(rt().scenes().isLoaded("scripts.level"));
  // The aquarium's fish take part in the overlap world again.
  EXPECT_EQ(dump("menu")["fish"], 6);
  EXPECT_GE(game::bodies().count(), 6u);
  EXPECT_TRUE(game::bodies().isRunning());
  EXPECT_FALSE(game::screenFlags().isPause);
  EXPECT_FALSE(game::screenFlags().isShowing);
  // And it starts a game again.
  tap(500, 300);
  ASSERT_TRUE(until(game::kMapScene, 3000));
}

TEST_F(FlowTest, ContinueBeforeAMilestoneBlinksItAndKeepsTheSavedTotals) {
  auto rec = savedRecord(12, 11);
  rec["totalScore"] = 120;
  rec["lifeFish"] = 2;
  toMenu(rec);
  tap(500, 300);
  wait(600);
  tapPopupButton("continue");
  ASSERT_TRUE(until(game::kMapScene, 3000));
  EXPECT_EQ(game::progress().level, 12);
  EXPECT_EQ(dump("map")["blinking"], "milestone3");
  EXPECT_EQ(dump("map")["milestones"]["12"], "colour");
  ASSERT_TRUE(until("scripts.loadgame", 3000));
  EXPECT_EQ(game::progress().totalscore, 120);
  EXPECT_EQ(game::progress().lifeFish, 2);
}

}  // namespace
}  // namespace screensb
