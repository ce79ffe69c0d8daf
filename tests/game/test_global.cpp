// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <regex>

#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/state/level_run.h"
#include "game/state/options.h"
#include "game/state/progress.h"
#include "game/state/screen_flags.h"

// Takes the shared game state through one sequence: starting values after a reset, a run filled in
// and then cleared in two steps, and last the score address and the dump. The state is global to
// the process, so each block reads what the blocks before it left, and their order matters.
TEST(Global, InitialValuesAndRunAndOverlayClears) {
  game::resetGlobal();
  // The build's version, as the packages number it: major.minor.patch.
  EXPECT_TRUE(std::regex_match(game::version, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << game::version;
  EXPECT_EQ(game::kScreenW, 800);
  EXPECT_EQ(game::kScreenH, 480);
  EXPECT_EQ(game::config().path.image, "images/");
  EXPECT_EQ(game::config().require.script, "scripts.");
  EXPECT_EQ(game::config().require.lib, "scripts.libraries.");
  EXPECT_EQ(game::config().filename, "data.txt");
  EXPECT_EQ(game::config().list_audio_ingame.size(), 13u);
  EXPECT_EQ(game::config().list_audio_ingame.back(), "tangtruong");
  EXPECT_EQ(game::config().list_soundtrack_ingame.back(), "nhacnenthuthach");
  ASSERT_EQ(game::config().key_controller.size(), 6u);
  EXPECT_EQ(game::config().key_controller[4].name, "select");
  EXPECT_EQ(game::config().key_controller[4].keyName, std::optional<std::string>("center"));
  // The default binding has a key name but no code: the optional is empty, not zero.
  EXPECT_FALSE(game::config().key_controller[4].keyCode.has_value());
  EXPECT_EQ(game::config().arrSpeed, (std::vector<int>{6, 9, 12}));
  // Index 1 of {6, 9, 12}, so the starting speed is 9.
  EXPECT_EQ(game::options().moveSpeed, game::config().arrSpeed[1]);
  EXPECT_EQ(game::options().volumeMusic, 0.5);
  EXPECT_TRUE(game::options().isGamepad);
  EXPECT_EQ(game::progress().level, 1);
  EXPECT_EQ(game::progress().lifeFish, 3);
  EXPECT_EQ(game::config().khoangtrongX, 200);
  EXPECT_EQ(game::config().khoangtrongY, 100);
  // Stops the test on a wrong size, since element 0 is read here and again after the clear.
  ASSERT_EQ(game::levelRun().eatSanvat.size(), 1u);
  EXPECT_FALSE(game::levelRun().eatSanvat[0].star.has_value());

  // Values go into the run, the screen flags and the progress alike, so the checks after each
  // clear show what it leaves alone.
  game::setMuctieu(55);
  game::setWin(true);
  game::pauseUnderOverlay();
  game::setBack(true);
  game::setEatFish(game::EatFishTable{{1, {{6, 3}}}});
  game::countStarEaten();
  game::setPopupName("pause");
  game::setTotalScore(120);
  game::clearLevelRun();
  EXPECT_EQ(game::levelRun().muctieu, 0);
  EXPECT_FALSE(game::levelRun().isWin);
  // Back to no table at all rather than an empty one, which the dump below gives as null.
  EXPECT_FALSE(game::levelRun().eatFish.has_value());
  EXPECT_FALSE(game::levelRun().eatSanvat[0].star.has_value());
  EXPECT_TRUE(game::screenFlags().isPause);  // the screen's flags are not the run's
  game::clearOverlay();
  EXPECT_FALSE(game::screenFlags().isShowing || game::screenFlags().isBack);
  EXPECT_FALSE(game::screenFlags().popupName.has_value());
  EXPECT_TRUE(game::screenFlags().isPause);     // the pause is its holder's to lift
  EXPECT_EQ(game::progress().totalscore, 120);  // the game's totals survive a level rebuild

  // The base ends in a slash, yet the joined address has just one before "api".
  game::setScoreServerBase("http://127.0.0.1:8080/");
  EXPECT_EQ(game::config().url, "http://127.0.0.1:8080/api/brinovo/sendscore.php");
  const auto dump = game::dumpGlobal();
  EXPECT_EQ(dump["url"], game::config().url);
  EXPECT_EQ(dump["eatFish"], nullptr);
  EXPECT_EQ(dump["key_controller"][5]["keyName"], "back");
  // Keeps the changed address and the total of 120 from reaching a later test in the same process.
  game::resetGlobal();
}
