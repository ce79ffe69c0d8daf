// SPDX-License-Identifier: GPL-3.0-or-later
// "playgame" and "resetdata": continue, new game and the data reset against data.txt.
#include "test_popup_fixture.h"
#include "game/state/options.h"
#include "game/state/progress.h"
#include "game/state/screen_flags.h"

using namespace popuptest;

namespace {

// Builds a full data.txt. Only the four progress values vary; the settings are fixed so that tests
// can check they survive a new game or a reset.
nlohmann::json saved(int levelOpen, int levelCurrent, int totalScore, int lifeFish) {
  return {{"language", "vn"},         {"levelOpen", levelOpen}, {"levelCurrent", levelCurrent},
          {"totalScore", totalScore}, {"lifeFish", lifeFish},   {"moveSpeed", 12},
          {"volumeMusic", 0.3},       {"volumeSound", 0.7},     {"isGamepad", false}};
}

}  // namespace

TEST_F(PopupTest, ContinueResumesTheSavedGameAfterTheMusicFades) {
  // Nine levels are open but the saved game stands at level 4, so continuing must give 4 and not
  // 9.
  writeData(saved(9, 4, 120, 2));
  game::setPause(true);
  auto p = open("playgame", "menu");
  p->buttons.at("continue")->press(engine::TouchPhase::Ended);
  // Checked before any time passes: progress is restored on the release itself, while the scene
  // change waits for the slide and the fade.
  EXPECT_EQ(game::progress().level, 4);
  EXPECT_EQ(game::progress().totalscore, 120);
  EXPECT_EQ(game::progress().lifeFish, 2);
  EXPECT_TRUE(rt().scenes().isLoaded("scripts.map"));
  advance(500);
  // At 500 ms the popup has gone but the map is not entered yet. The pause flag must bridge this
  // gap, or the host would resume in between.
  EXPECT_EQ(kindOnScreen(), "");
  EXPECT_TRUE(game::screenFlags().isPause);  // the menu stays paused until the scene changes
  EXPECT_TRUE(TargetScene::entered.empty());
  advance(1200);
  ASSERT_EQ(TargetScene::entered.size(), 1u);
  const auto& [id, params] = TargetScene::entered[0];
  EXPECT_EQ(id, "scripts.map");
  EXPECT_EQ(params["active"], "next");
  EXPECT_EQ(params["select"], false);
  EXPECT_EQ(params["nameFile"], "test.host");
}

TEST_F(PopupTest, NewGameKeepsTheUnlockedLevelsAndDropsTheSavedGame) {
  struct Case {
    int levelOpen;
    bool select;
  };
  // With 9 levels open the map is told to offer a choice; with only 1 there is nothing to choose,
  // so "select" is false.
  for (const Case c : {Case{9, true}, Case{1, false}}) {
    SCOPED_TRACE(c.levelOpen);
    // The second case has levelCurrent 0, so a new game is also tried when there is no saved one
    // to drop.
    writeData(saved(c.levelOpen, c.levelOpen > 1 ? 4 : 0, 120, 2));
    // Puts stale score and lives in memory so that their reset to 0 and 3 can be seen apart from
    // the file's.
    game::setTotalScore(77);
    game::setLives(1);
    // The list is static and would otherwise still hold the entry from the previous round.
    TargetScene::entered.clear();
    auto p = open("playgame", "menu");
    p->buttons.at("newgame")->press(engine::TouchPhase::Ended);
    advance(1200);
    auto file = dataFile();
    EXPECT_EQ(file["levelOpen"], c.levelOpen);
    EXPECT_EQ(file["levelCurrent"], 0);
    EXPECT_EQ(file["totalScore"], 0);
    EXPECT_EQ(file["lifeFish"], 3);
    EXPECT_EQ(file["language"], "vn");  // settings untouched
    // The level in memory becomes the highest open one, not the first.
    EXPECT_EQ(game::progress().level, c.levelOpen);
    EXPECT_EQ(game::progress().totalscore, 0);
    EXPECT_EQ(game::progress().lifeFish, 3);
    ASSERT_EQ(TargetScene::entered.size(), 1u);
    EXPECT_EQ(TargetScene::entered[0].second["active"], "new");
    EXPECT_EQ(TargetScene::entered[0].second["select"], c.select);
    rt().scenes().gotoScene("test.host");
  }
}

TEST_F(PopupTest, AVanishedDataFileMakesContinueAndNewGameDoNothing) {
  writeData(saved(9, 4, 120, 2));
  game::setPause(true);
  auto p = open("playgame", "menu");
  // Removed only after the popup is up, so the buttons exist and must cope with the file being
  // gone when they are pressed.
  std::filesystem::remove(dir_ / "data.txt");
  for (const char* b : {"continue", "newgame"}) {
    SCOPED_TRACE(b);
    p->buttons.at(b)->press(engine::TouchPhase::Ended);
    advance(1500);
    EXPECT_EQ(kindOnScreen(), "playgame");
    // The pressed button stays disabled even though nothing came of it, while the others still
    // work.
    EXPECT_FALSE(p->buttons.at(b)->isEnabled());
  }
  EXPECT_TRUE(TargetScene::entered.empty());
  // Still 1, not the 4 that was saved: a failed read must not change progress.
  EXPECT_EQ(game::progress().level, 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data.txt"));  // nothing written behind its back
  // an unreadable file is the same
  std::ofstream(dir_ / "data.txt") << "{ not json";
  auto q = open("playgame", "menu");
  q->buttons.at("continue")->press(engine::TouchPhase::Ended);
  advance(600);
  EXPECT_EQ(kindOnScreen(), "playgame");
  // close still works and hands the menu back
  q->buttons.at("closeplaygame")->press(engine::TouchPhase::Ended);
  advance(450);
  EXPECT_EQ(kindOnScreen(), "");
  // The flag was set at the start of the test, so closing is what cleared it.
  EXPECT_FALSE(game::screenFlags().isPause);
}

TEST_F(PopupTest, ContinueRefusesAFinishedOrMissingGame) {
  // A levelCurrent of 0 means there is no game to continue, however many levels are open.
  writeData(saved(9, 0, 0, 3));
  auto p = open("playgame", "menu");
  p->buttons.at("continue")->press(engine::TouchPhase::Ended);
  advance(1500);
  EXPECT_EQ(kindOnScreen(), "playgame");
  EXPECT_TRUE(TargetScene::entered.empty());
}

TEST_F(PopupTest, ResetDataKeepsTheSettingsAndLocksEveryLevelButTheFirst) {
  writeData(saved(17, 6, 900, 1));
  // Loads the file first so that the settings in memory match it before the reset writes them
  // back.
  ASSERT_EQ(game::loadSaveDataAtStart(), game::LoadResult::Loaded);
  // The user name and level 17 are set in memory so that the reset can be seen to clear the one
  // and return the other to 1.
  game::setUsername("Lan");
  game::setLevel(17);
  game::setPause(true);
  auto p = open("resetdata", "option");
  p->buttons.at("yesresetdata")->press(engine::TouchPhase::Ended);
  advance(450);
  EXPECT_EQ(kindOnScreen(), "");
  auto file = dataFile();
  EXPECT_EQ(file["levelOpen"], 1);
  EXPECT_EQ(file["levelCurrent"], 0);
  EXPECT_EQ(file["totalScore"], 0);
  EXPECT_EQ(file["lifeFish"], 3);
  EXPECT_EQ(file["language"], "vn");
  EXPECT_EQ(file["moveSpeed"], 12);
  EXPECT_DOUBLE_EQ(file["volumeMusic"], 0.3);
  EXPECT_DOUBLE_EQ(file["volumeSound"], 0.7);
  EXPECT_EQ(file["isGamepad"], false);
  EXPECT_EQ(game::progress().level, 1);
  EXPECT_FALSE(game::options().username);
  EXPECT_FALSE(game::screenFlags().isPause);
  // The host resumes only if the pause flag is already cleared when the overlay ends.
  EXPECT_EQ(HostScene::resumed, 1);
}

TEST_F(PopupTest, AResetThatFailsLeavesEverythingAsItWas) {
  // a folder in the file's place: nothing can be written there
  std::filesystem::create_directories(dir_ / "data.txt" / "keep");
  game::setLevel(17);
  game::setUsername("Lan");
  game::setPause(true);
  auto p = open("resetdata", "option");
  p->buttons.at("yesresetdata")->press(engine::TouchPhase::Ended);
  advance(1000);
  EXPECT_EQ(kindOnScreen(), "resetdata");
  EXPECT_FALSE(p->buttons.at("yesresetdata")->isEnabled());
  // The "no" button stays usable, so the player can still leave the popup after the failure.
  EXPECT_TRUE(p->buttons.at("noresetdata")->isEnabled());
  // Memory may be reset only once the file has been written; otherwise the running game and the
  // saved data would disagree.
  EXPECT_EQ(game::progress().level, 17);
  EXPECT_EQ(game::options().username, "Lan");
  EXPECT_TRUE(game::screenFlags().isPause);
  EXPECT_GE(logsContaining("could not"), 1);
}
