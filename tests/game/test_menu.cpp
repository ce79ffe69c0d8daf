// SPDX-License-Identifier: GPL-3.0-or-later
// The main menu: its aquarium and banner, the start text in each saved state, the buttons,
// the key hint, the hold-to-configure dialog, key navigation, the back key and the overlay
// pause and resume.
#include "test_menu_fixture.h"

#include "game/state/options.h"
#include "game/state/progress.h"
#include "game/state/screen_flags.h"
#include "game/state/settings_keys.h"
#include "game/play/bubble_emitter.h"
#include "engine/system/device.h"
#include "game/scenes/menu.h"

namespace screensb {
namespace {

class MenuTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    if (IsSkipped()) return;
    toMenu(savedRecord(1));
  }
};

TEST_F(MenuTest, EnteringShowsTheAquariumAndTheBannerAndPlaysTheMenuMusic) {
  auto m = menu();
  ASSERT_TRUE(m);
  auto d = dump("menu");
  EXPECT_EQ(d["fish"], 6);
  EXPECT_TRUE(d["banner"]);
  EXPECT_TRUE(d["startTakesTouches"]);
  EXPECT_EQ(d["title"], "images/titlegame_en.png");
  EXPECT_TRUE(m->bubbles1 && m->bubbles1->isRunning());
  EXPECT_TRUE(game::bodies().isRunning());
  EXPECT_EQ(script("expect audio.1.sound menu\nexpect global.isShowScene true\nexpect overlay null\n"), 0);
  EXPECT_FALSE(rt().scenes().isLoaded("scripts.load"));
  // The title only wobbles around its place.
  wait(3000);
  EXPECT_NEAR(m->title->x, 400, 1.01);
  EXPECT_NEAR(m->title->y, 150, 3.01);
  EXPECT_GE(m->title->xScale, 0.988 - 1e-9);
  EXPECT_NEAR(m->startText->xScale, 1, 1e-9);
  shot("menu_en");
}

TEST_F(MenuTest, StartTextWithOnlyLevelOneStartsItByItself) {
  tap(500, 300);
  EXPECT_TRUE(menu()->starting);
  EXPECT_FALSE(menu()->startTakesTouches);
  EXPECT_EQ(game::progress().totalscore, 0);
  EXPECT_EQ(game::progress().lifeFish, 3);
  EXPECT_TRUE(rt().scenes().isLoaded(game::kMapScene));  // loaded in advance
  // Six blinks of 150 ms, then the map in start mode, which blinks level 1 and starts it.
  ASSERT_TRUE(until(game::kMapScene, 3000));
  EXPECT_EQ(dump("map")["mode"], "start");
  EXPECT_EQ(dump("map")["blinking"], "mark");
  EXPECT_FALSE(rt().scenes().isLoaded(game::kMenuScene));  // the map removed it
  EXPECT_EQ(game::adsCalls::counts().hideBanner, 1);
  ASSERT_TRUE(until("scripts.loadgame", 3500));
  EXPECT_EQ(game::progress().level, 1);
}

TEST_F(MenuTest, StartTextFollowsTheSavedProgress) {
  struct Case {
    const char* what;
    nlohmann::json record;
    const char* overlay;  // the popup kind, or "" for the map
    const char* mode;
    int level;
  };
  auto inProgress = savedRecord(9, 4);
  for (const auto& c : {Case{"several levels open", savedRecord(7), "", "choice", 7},
                        Case{"a game in progress", inProgress, "playgame", "", 0}}) {
    SCOPED_TRACE(c.what);
    writeData(c.record);
    restart();
    ASSERT_TRUE(until(game::kMenuScene));
    tap(500, 300);
    wait(1500);
    if (*c.overlay) {
      EXPECT_EQ(dump("popup")["kind"], c.overlay);
      EXPECT_FALSE(rt().scenes().isLoaded(game::kMapScene));
      EXPECT_TRUE(game::screenFlags().isPause);
      EXPECT_FALSE(dump("menu")["buttons"]["option"]);  // disabled under an overlay
    } else {
      ASSERT_TRUE(until(game::kMapScene, 2000));
      EXPECT_EQ(dump("map")["mode"], c.mode);
      EXPECT_EQ(game::progress().level, c.level);
    }
  }
}

TEST_F(MenuTest, MissingDataMakesTheStartTextSilentButKeepsTheKeys) {
  fs::remove(docs_ / "data.txt");
  tap(500, 300);
  wait(1500);
  EXPECT_EQ(rt().scenes().currentId(), game::kMenuScene);
  EXPECT_FALSE(rt().scenes().isLoaded(game::kMapScene));
  EXPECT_FALSE(game::screenFlags().isShowing);
  press("right");
  EXPECT_EQ(dump("cursor")["shown"], true);
  EXPECT_EQ(dump("cursor")["item"], "play");
}

TEST_F(MenuTest, KeyHintShowsAfterFiveSecondsUnlessSomethingWasReleased) {
  wait(5000 + 200);
  EXPECT_TRUE(dump("menu")["hint"]);
  wait(400 + 5000 + 500);
  EXPECT_FALSE(dump("menu")["hint"]);

  // Released a button first: no hint.
  writeData(savedRecord(1));
  restart();
  ASSERT_TRUE(until(game::kMenuScene));
  tap(70, 420);                                       // the social page
  wait(400 + game::MenuScene::kNoticeShownMs + 500);  // its notice (no page is set) has gone
  wait(6000);
  EXPECT_FALSE(dump("menu")["hint"]);
}

// The social page is a setting with no default: with one set the button opens it; with none
// it opens nothing and says so for a moment, in the player's language.
TEST_F(MenuTest, SocialButtonOpensTheSetPageOrSaysThereIsNone) {
  struct Case {
    std::string page, language, notice;
  };
  for (const Case& c :
       {Case{"https://example.org/reefbite", "en", ""}, Case{"", "en", "No social page has been set up"},
        Case{"", "vn", "Chưa thiết lập trang mạng xã hội"}}) {
    SCOPED_TRACE(c.page + " " + c.language);
    auto record = savedRecord(1);
    record["language"] = c.language;
    writeData(record);
    restart();
    if (!c.page.empty()) rt().settings().set(game::settings::kSocialPage, c.page);
    ASSERT_TRUE(until(game::kMenuScene));
    tap(70, 420);
    wait(600);
    EXPECT_EQ(rt().device().lastURL(), c.page);
    EXPECT_EQ(dump("menu")["hintText"], c.notice);
    wait(game::MenuScene::kNoticeShownMs + 500);
    EXPECT_FALSE(dump("menu")["hint"]);
  }
}

TEST_F(MenuTest, KeysWalkTheFocusListWithWrapAndRows) {
  struct Step {
    const char* key;
    int focused;
  };
  // Nothing focused: the start text first. Left and right wrap; up and down move between
  // the start text and the buttons beside it only.
  for (const auto& s : {Step{"right", 3}, Step{"right", 4}, Step{"right", 5}, Step{"right", 1}, Step{"left", 5},
                        Step{"up", 5}, Step{"left", 4}, Step{"up", 3}, Step{"down", 4}, Step{"left", 3},
                        Step{"left", 2}, Step{"up", 3}, Step{"left", 2}, Step{"down", 2}}) {
    SCOPED_TRACE(s.key);
    press(s.key);
    EXPECT_EQ(dump("menu")["focused"], s.focused);
  }
  EXPECT_EQ(dump("cursor")["item"], "info");
  // Five seconds without a key hide the cursor; the next arrow only brings it back.
  wait(5200);
  EXPECT_EQ(dump("cursor")["shown"], false);
  press("right");
  EXPECT_EQ(dump("menu")["focused"], 2);
  EXPECT_EQ(dump("cursor")["shown"], true);
}

TEST_F(MenuTest, SelectOnTheCreditsButtonOpensAndBackClosesThem) {
  press("right");
  press("left");  // the credits button
  press("center");
  ASSERT_TRUE(untilOverlay(game::kCreditScene));
  wait(500);
  EXPECT_TRUE(game::screenFlags().isPause);
  EXPECT_EQ(game::screenFlags().popupName, "credit");
  EXPECT_TRUE(dump("menu")["modal"]);
  EXPECT_EQ(dump("menu")["fish"], 6);
  shot("credits_en");
  wait(1200);
  EXPECT_EQ(script("expect audio.1.sound credits\n"), 0);
  // The platform back key reaches the menu, which closes the credits.
  press("back");
  wait(600);
  EXPECT_EQ(rt().scenes().overlayId(), "");
  EXPECT_FALSE(game::screenFlags().isPause);
  EXPECT_FALSE(game::screenFlags().isShowing);
  EXPECT_FALSE(game::screenFlags().popupName.has_value());
  EXPECT_FALSE(dump("menu")["modal"]);
  EXPECT_TRUE(dump("menu")["buttons"]["info"]);
  wait(1200);
  EXPECT_EQ(script("expect audio.1.sound menu\n"), 0);
}

TEST_F(MenuTest, BackTwiceOpensQuitOnceAndBackAgainClosesIt) {
  keyDown("back");
  keyDown("back");
  rt().tick();
  keyUp("back");
  wait(600);
  EXPECT_EQ(dump("popup")["kind"], "quit");
  EXPECT_TRUE(game::screenFlags().isExit);
  shot("menu_quit_en");
  press("back");
  wait(600);
  EXPECT_EQ(rt().scenes().overlayId(), "");
  EXPECT_FALSE(game::screenFlags().isExit);
  EXPECT_FALSE(game::screenFlags().isPause);
  // And once more: a new quit popup.
  press("back");
  wait(600);
  EXPECT_EQ(dump("popup")["kind"], "quit");
}

TEST_F(MenuTest, AGamepadBackOpensQuitOnce) {
  // A pad's back button is not the device's back key: the key controller's "back" alone
  // reaches the menu. Quit has no close button, so the pad's back leaves it up.
  auto map = game::config().key_controller;
  map[5].keyName = "buttonB";
  game::keyController::setKeyDefault(map);
  keyDown("buttonB");
  rt().tick();
  keyUp("buttonB");
  keyDown("buttonB");
  keyUp("buttonB");
  wait(600);
  EXPECT_EQ(dump("popup")["kind"], "quit");
  EXPECT_TRUE(game::screenFlags().isExit);
  press("buttonB");
  wait(600);
  EXPECT_EQ(rt().scenes().overlayId(), "scripts.popup");
  EXPECT_EQ(dump("popup")["kind"], "quit");
  EXPECT_TRUE(game::screenFlags().isExit);
}

TEST_F(MenuTest, OptionsInAnotherLanguageGiveTheTitleOfThatLanguage) {
  tap(730, 420);
  wait(600);
  EXPECT_EQ(dump("popup")["kind"], "option");
  EXPECT_TRUE(dump("menu")["modal"]);
  game::setLanguage("vn");  // as the language boxes leave it
  press("back");
  wait(600);
  EXPECT_EQ(rt().scenes().overlayId(), "");
  EXPECT_EQ(dump("menu")["title"], "images/titlegame_vn.png");
  EXPECT_FALSE(dump("menu")["modal"]);
  // The hold dialog's ok comes in the new language too.
  auto okBefore = menu()->okButton;
  keyDown("a");
  wait(2100);
  keyUp("a");
  wait(500);
  EXPECT_NE(menu()->okButton, okBefore);
  EXPECT_EQ(menu()->okButton->buttonName(), "ok");
  EXPECT_FALSE(okBefore->isOnStage());
}

TEST_F(MenuTest, BackOnResetDataGoesBackToTheFullOptions) {
  tap(730, 420);
  wait(800);
  ASSERT_EQ(dump("popup")["kind"], "option");
  auto p = game::currentPopup();
  ASSERT_TRUE(p && p->buttons.count("resetdata"));
  auto b = p->buttons.at("resetdata")->contentBounds();
  tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
  wait(1000);
  ASSERT_EQ(dump("popup")["kind"], "resetdata");
  EXPECT_TRUE(game::screenFlags().isPause);
  press("back");
  wait(200);
  EXPECT_EQ(rt().scenes().overlayId(), "");
  EXPECT_TRUE(game::screenFlags().isPause);  // the menu stays paused across the chain
  EXPECT_EQ(dump("menu")["buttons"]["option"], false);
  wait(400);
  EXPECT_EQ(dump("popup")["kind"], "option");
  EXPECT_EQ(game::currentPopup()->feature, "full");
  EXPECT_EQ(game::currentPopup()->comefrom, "menu");
  // Back on the options ends the chain: the menu resumes.
  wait(600);
  press("back");
  wait(600);
  EXPECT_EQ(rt().scenes().overlayId(), "");
  EXPECT_FALSE(game::screenFlags().isPause);
  EXPECT_TRUE(dump("menu")["buttons"]["option"]);
}

TEST_F(MenuTest, HoldingAKeyBringsTheDialogAndThenTheKeySetup) {
  // Released before two seconds: nothing.
  keyDown("a");
  wait(1800);
  keyUp("a");
  wait(600);
  EXPECT_FALSE(dump("menu")["holdDialog"]);
  // "down" from the start text cancels the hold.
  press("right");  // focus the start text
  keyDown("down");
  wait(2500);
  keyUp("down");
  EXPECT_FALSE(dump("menu")["hold"]);
  EXPECT_EQ(dump("menu")["focused"], 4);
  // Held for two seconds: the dialog, and no key hint any more.
  keyDown("a");
  wait(2100);
  keyUp("a");
  wait(500);
  auto d = dump("menu");
  EXPECT_TRUE(d["hold"]);
  EXPECT_TRUE(d["holdDialog"]);
  EXPECT_FALSE(d["hintTimer"]);
  EXPECT_TRUE(game::screenFlags().isShowing);
  shot("menu_hold_en");
  // In the dialog: held 2 s shows 3, 2, 1 and is cancelled by the release.
  keyDown("a");
  wait(100);
  EXPECT_EQ(dump("menu")["countdown"], "3");
  wait(1000);
  EXPECT_EQ(dump("menu")["countdown"], "2");
  wait(1000);
  EXPECT_EQ(dump("menu")["countdown"], "1");
  keyUp("a");
  rt().tick();
  EXPECT_EQ(dump("menu")["countdown"], "");
  EXPECT_TRUE(dump("menu")["holdDialog"]);
  // Held for three seconds: 0, then the key setup.
  keyDown("a");
  wait(3100);
  keyUp("a");
  ASSERT_TRUE(until("scripts.setupkey", 2000));
}

TEST_F(MenuTest, OkHidesTheHoldDialogAndTheMenuTakesKeysAgain) {
  keyDown("a");
  wait(2100);
  keyUp("a");
  wait(500);
  ASSERT_TRUE(dump("menu")["holdDialog"]);
  press("left");  // the arrows show the cursor on ok
  EXPECT_EQ(dump("cursor")["shown"], true);
  EXPECT_DOUBLE_EQ(dump("cursor")["x"].get<double>(), 400);
  press("center");
  wait(600);
  EXPECT_FALSE(dump("menu")["holdDialog"]);
  EXPECT_FALSE(dump("menu")["hold"]);
  EXPECT_FALSE(game::screenFlags().isShowing);
  EXPECT_FALSE(dump("menu")["modal"]);
  press("right");
  EXPECT_EQ(dump("menu")["focused"], 3);
}

TEST_F(MenuTest, AFinishedGameAnsweredWinOpensTheCredits) {
  rt().scenes().gotoScene("scripts.leaderboard", {.effect = "", .time = 0, .params = {{"nameFile", "scripts.menu"}}});
  ASSERT_TRUE(until("scripts.leaderboard", 2000));
  shot("leaderboard_en");
  rt().scenes().gotoScene(
      game::kMenuScene,
      {.effect = "fade", .time = 500, .params = {{"nameFile", "scripts.leaderboard"}, {"popup", "win"}}});
  ASSERT_TRUE(untilOverlay(game::kCreditScene, 2000));
  EXPECT_TRUE(game::screenFlags().isPause);
  EXPECT_FALSE(rt().scenes().isLoaded("scripts.leaderboard"));
}

class MenuVnTest : public GameTest {};

TEST_F(MenuVnTest, VietnameseMenuShowsItsTitleAndHint) {
  auto rec = savedRecord(3);
  rec["language"] = "vn";
  toMenu(rec);
  EXPECT_EQ(dump("menu")["title"], "images/titlegame_vn.png");
  wait(5600);
  EXPECT_TRUE(dump("menu")["hint"]);
  shot("menu_vn_hint");
  keyDown("a");
  wait(2100);
  keyUp("a");
  wait(500);
  shot("menu_vn_hold");
  tap(400, 340);  // ok
  wait(600);
  tap(170, 420);
  wait(5000);
  shot("credits_vn");
}

}  // namespace
}  // namespace screensb
