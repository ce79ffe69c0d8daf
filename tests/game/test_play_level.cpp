// SPDX-License-Identifier: GPL-3.0-or-later
// A level played through its scene on the virtual clock: the build, the opening, eating and
// growing, dying and respawning, game over, and the win with its swim-off.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/scene/scene.h"
#include "engine/system/files.h"
#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/state/level_run.h"
#include "game/state/loaded_assets.h"
#include "game/state/progress.h"
#include "game/state/save_data.h"
#include "game/state/screen_flags.h"
#include "game/play/boot_fish.h"
#include "game/play/hud.h"
#include "game/play/level_data.h"
#include "game/play/my_fish.h"
#include "game/play/pickup.h"
#include "game/play/sanvat_emitter.h"
#include "game/play/shape.h"
#include "game/scenes/level.h"
#include "game/scenes/load_game.h"
#include "game/scenes/register_play.h"
#include "game/startup/startup.h"

using engine::rt;

namespace {

namespace fs = std::filesystem;

// A popup that only names itself, as the real one does.
class FakePopup : public engine::Scene {
 public:
  void create(const nlohmann::json& params) override {
    if (params.is_object() && params.contains("popup")) game::setPopupName(params["popup"].get<std::string>());
  }
};

class PlayLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    rt().reset();
    game::startup::resetGame();
    engine::setLogSink([this](const std::string& l) { log_.push_back(l); });
    rt().display().openHeadless();
    rt().files().setResourceDir(REEFBITE_RESOURCE_DIR);
    game::shape::setResourceDir(REEFBITE_RESOURCE_DIR);
    docs_ = fs::temp_directory_path() / ("reefbite_play_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(docs_);
    ASSERT_TRUE(rt().files().setDocumentsDir(docs_.string()));
    rt().random().seed(7);
    game::registerPlayScenes();
  }
  void TearDown() override {
    rt().scenes().clear();
    rt().reset();
    game::startup::resetGame();
    engine::setLogSink(nullptr);
    fs::remove_all(docs_);
  }

  void start(int level) {
    game::setLevel(level);
    ASSERT_TRUE(rt().scenes().gotoScene("scripts.level", {.effect = "", .time = 0, .params = {{"nameFile", ""}}}));
    rt().tick();
  }
  void wait(double ms) {
    for (double t = 0; t < ms; t += engine::kTickMs) rt().tick();
  }
  // Until play starts: READY after 1 s, five letters, held 3 s, hidden.
  void untilPlay() {
    for (int i = 0; i < 30 * 20 && !game::levelRun().isPlaygame; ++i) rt().tick();
    ASSERT_TRUE(game::levelRun().isPlaygame);
  }
  std::shared_ptr<game::PlayArea> area() { return game::currentPlayArea(); }
  std::shared_ptr<game::MyFish> me() { return area() ? area()->myFish : nullptr; }
  // Past the entry glide and the 3 s of blinking.
  void untilVulnerable() {
    for (int i = 0; i < 30 * 10 && me() && me()->isProtected(); ++i) rt().tick();
    ASSERT_FALSE(me()->isProtected());
  }
  static int piece(const game::Body& b, const std::string& id) {
    for (size_t i = 0; i < b.pieces.size(); ++i)
      if (b.pieces[i].id == id) return static_cast<int>(i) + 1;
    return 0;
  }
  // The first school fish of a size level.
  std::shared_ptr<game::BootFish> schoolFish(int level) {
    for (auto& f : area()->bootFish)
      if (f && f->levelFish() == level && f->body) return f;
    return nullptr;
  }
  // The player's mouth touches the fish's body (or the given pieces), as an overlap would.
  void bite(const std::shared_ptr<game::BootFish>& f, std::string myPiece = "1", std::string itsPiece = "2") {
    game::BodyCollision e{engine::ContactPhase::Began, me()->body, f->body, piece(*me()->body, myPiece),
                          piece(*f->body, itsPiece)};
    me()->onCollision(e);
  }
  // The fish's mouth touches the player's body.
  void eatenBy(const std::shared_ptr<game::BootFish>& f) {
    game::BodyCollision e{engine::ContactPhase::Began, f->body, me()->body, piece(*f->body, "1"),
                          piece(*me()->body, "2")};
    f->onCollision(e);
  }
  // Pictures for people to look at, in the build folder.
  void shot(const std::string& name) {
    fs::create_directories(fs::path(REEFBITE_BINARY_DIR) / "play_shots");
    rt().display().screenshot((fs::path(REEFBITE_BINARY_DIR) / "play_shots" / (name + ".png")).string());
  }
  static bool bodies_running() { return game::bodies().isRunning(); }
  nlohmann::json dump(const std::string& name) { return rt().dumpProviders().get(name); }

  std::vector<std::string> log_;
  fs::path docs_;
};

TEST_F(PlayLevel, BuildsLevelOneAndOpensWithReady) {
  start(1);
  auto a = area();
  ASSERT_TRUE(a);
  ASSERT_TRUE(me());
  EXPECT_EQ(dump("counts")["bootFish"], 22);  // 10 + 5 + 5 + 2
  EXPECT_EQ(a->Sanvat.size(), 1u);
  EXPECT_FALSE(a->bonusAngel);
  EXPECT_TRUE(a->bubbles1 && a->bubbles2);
  // The camera shows the top of the background; the ids run across the entries.
  EXPECT_DOUBLE_EQ(a->y, (a->bgH - 480) / 2);
  for (size_t i = 0; i < a->bootFish.size(); ++i) EXPECT_EQ(a->bootFish[i]->id, static_cast<int>(i) + 1);
  auto hud = dump("hud");
  EXPECT_TRUE(hud["hasMenu"]);
  EXPECT_FALSE(hud["pauseEnabled"]);
  EXPECT_FALSE(game::levelRun().isPlaygame);

  wait(1100);
  wait(1000);
  EXPECT_TRUE(dump("hud")["ready"]);
  shot("level1_ready");
  untilPlay();
  EXPECT_FALSE(dump("hud")["ready"]);
  EXPECT_TRUE(dump("hud")["pauseEnabled"]);
  EXPECT_EQ(dump("player")["levelFish"], 1);
  EXPECT_TRUE(dump("player")["protected"]);
  // The entry glide ends at the middle of the screen, then 3 s of blinking protection.
  untilVulnerable();
  EXPECT_NEAR(me()->obj->x, 400, 1);
  EXPECT_NEAR(me()->obj->y, 240, 1);
  shot("level1_play");
  wait(8000);
  shot("level1_school");
}

TEST_F(PlayLevel, EatingCountsScoresGrowsAndReplaces) {
  start(1);
  untilPlay();
  untilVulnerable();
  auto prey = schoolFish(1);
  ASSERT_TRUE(prey);
  int id = prey->id;
  bite(prey);
  EXPECT_TRUE(prey->hasEat());
  wait(200);  // the 80 ms shrink
  EXPECT_DOUBLE_EQ(game::levelRun().muctieu, 1);
  EXPECT_EQ(game::progress().totalscore, 1);
  EXPECT_EQ(game::levelRun().scorecurrent, 1);
  ASSERT_TRUE(game::levelRun().eatFish);
  EXPECT_EQ(game::levelRun().eatFish->at(1).at(6), 1);
  EXPECT_EQ(game::levelRun().eatFish->at(2).at(7), 0);
  // A fresh fish from the same record takes the eaten one's place and id.
  ASSERT_NE(area()->bootFish[static_cast<size_t>(id - 1)], prey);
  EXPECT_EQ(area()->bootFish[static_cast<size_t>(id - 1)]->id, id);
  EXPECT_EQ(dump("counts")["bootFish"], 22);
  EXPECT_DOUBLE_EQ(dump("hud")["bar"].get<double>(), 1);

  // A size-2 fish is too big at size 1; its body must meet the mouth, not the other way.
  auto big = schoolFish(2);
  ASSERT_TRUE(big);
  bite(big);
  EXPECT_FALSE(big->hasEat());
  auto small = schoolFish(1);
  bite(small, "2", "2");
  EXPECT_FALSE(small->hasEat());
  bite(small, "1", "1");
  EXPECT_FALSE(small->hasEat());

  // One bite across two bands goes from size 1 straight to 3, one step faster only.
  double speed = me()->moveSpeed;
  game::setMuctieu(64.5);
  bite(schoolFish(1));
  wait(200);
  EXPECT_EQ(me()->levelFish(), 3);
  EXPECT_DOUBLE_EQ(me()->moveSpeed, speed + 1);
  // Equal sizes go to the player.
  auto same = schoolFish(3);
  ASSERT_TRUE(same);
  bite(same);
  EXPECT_TRUE(same->hasEat());
  wait(200);
  EXPECT_DOUBLE_EQ(game::levelRun().muctieu, 65.5 + 5);
  EXPECT_EQ(game::levelRun().eatFish->at(3).at(9), 1);
}

TEST_F(PlayLevel, FoodVanishingMidBiteLeavesTheMouthOpenForTheNext) {
  start(1);
  untilPlay();
  untilVulnerable();
  auto prey = schoolFish(1);
  ASSERT_TRUE(prey);
  bite(prey);
  ASSERT_FALSE(me()->body->onCollision);  // closed while it swallows
  prey->removeSelf();                     // gone before the 80 ms shrink ends
  wait(200);
  EXPECT_TRUE(me()->body->onCollision);
}

TEST_F(PlayLevel, OverlapOfMouthAndBodyEats) {
  start(1);
  untilPlay();
  untilVulnerable();
  auto prey = schoolFish(1);
  ASSERT_TRUE(prey);
  prey->pause();  // hold it still where the mouth will be
  // The player faces left: its mouth is on the left of the picture.
  prey->x = me()->obj->x - me()->fishW() / 2 - 2;
  prey->y = me()->obj->y;
  wait(400);
  EXPECT_DOUBLE_EQ(game::levelRun().muctieu, 1);
  EXPECT_EQ(game::progress().totalscore, 1);
}

TEST_F(PlayLevel, AReleasedStarCarriesItsEntryAndIsEatenForIt) {
  start(1);
  untilPlay();
  const auto& entry = game::levelData::get(1)->Sanvat.at(0);
  ASSERT_EQ(area()->Sanvat.size(), 1u);
  auto emitter = area()->Sanvat[0];
  me()->tags->isProtected = true;  // nothing eats the player while the star is awaited
  for (int i = 0; i < 30 * 120 && emitter->obj.empty(); ++i) rt().tick();
  ASSERT_EQ(emitter->obj.size(), 1u);
  auto star = emitter->obj[0].lock();
  ASSERT_TRUE(star && star->body);
  EXPECT_EQ(star->name, "star");
  EXPECT_EQ(star->groupIndex, entry.groupIndex);
  EXPECT_EQ(star->score, *entry.score);
  EXPECT_DOUBLE_EQ(star->percent, *entry.percent);
  EXPECT_DOUBLE_EQ(star->velocity, *entry.velocity);
  double y = star->y;
  rt().tick();
  EXPECT_DOUBLE_EQ(star->y, y - *entry.velocity * 0.3);

  // Held at the mouth, the real overlap eats it: its percent on the bar, its score on the total.
  const double bar = game::levelRun().muctieu;
  const int score = game::progress().totalscore;
  star->stop();
  star->x = me()->obj->x - me()->fishW() / 2 - 2;  // the player faces left
  star->y = me()->obj->y;
  wait(400);
  EXPECT_TRUE(star->isRemoved());
  EXPECT_DOUBLE_EQ(game::levelRun().muctieu, bar + *entry.percent);
  EXPECT_EQ(game::progress().totalscore, score + *entry.score);
  ASSERT_EQ(game::levelRun().eatSanvat.size(), 1u);
  EXPECT_EQ(game::levelRun().eatSanvat[0].star, 1);
}

TEST_F(PlayLevel, ProtectedPlayerIsNotEatenButStillEats) {
  start(1);
  untilPlay();
  ASSERT_TRUE(me()->isProtected());
  auto hunter = schoolFish(2);
  eatenBy(hunter);
  EXPECT_FALSE(me()->hasEat());
  auto prey = schoolFish(1);
  bite(prey);
  EXPECT_TRUE(prey->hasEat());
}

TEST_F(PlayLevel, DeathPutsTheBarBackToTheBandAndRespawns) {
  start(1);
  untilPlay();
  untilVulnerable();
  // At size 3 with 25, 40, 35 the bar goes back to 65; score and counts stay.
  game::setMuctieu(64.5);
  bite(schoolFish(1));
  wait(200);
  ASSERT_EQ(me()->levelFish(), 3);
  game::setMuctieu(80);
  int score = game::progress().totalscore;
  double speed = me()->moveSpeed;
  untilVulnerable();
  // Only a larger fish eats the player; a size-3 player has none above it in level 1, so
  // step the player back to size 2 for the bite of a size-3 fish.
  me()->setLevelFish(2);
  me()->rebuildBody();
  eatenBy(schoolFish(3));
  EXPECT_TRUE(me()->hasEat());
  wait(200);
  EXPECT_EQ(game::progress().lifeFish, 2);
  EXPECT_EQ(game::levelRun().dieFish, 1);
  EXPECT_FALSE(me()->body);
  wait(3000);
  EXPECT_TRUE(dump("hud")["fail"]);
  shot("level1_sorry");
  for (int i = 0; i < 30 * 10 && !me()->body; ++i) rt().tick();
  ASSERT_TRUE(me()->body);                         // run again: a new entry
  EXPECT_DOUBLE_EQ(game::levelRun().muctieu, 25);  // the start of size 2's band
  EXPECT_EQ(game::progress().totalscore, score);
  EXPECT_DOUBLE_EQ(me()->moveSpeed, speed);
  EXPECT_EQ(dump("hud")["lifeFish"], "2");
  EXPECT_TRUE(me()->isProtected());
  EXPECT_TRUE(me()->isLeft);
}

TEST_F(PlayLevel, LastLifeLostEndsTheGame) {
  start(1);
  untilPlay();
  untilVulnerable();
  game::setLives(0);
  me()->setLevelFish(1);
  eatenBy(schoolFish(2));
  wait(200);
  EXPECT_TRUE(game::levelRun().isGameOver);
  EXPECT_FALSE(game::levelRun().isPlaygame);
  wait(2200);
  EXPECT_EQ(dump("hud")["popup"], "gameover");
}

// The wait before the game-over popup is the level's: a popup over the level holds it, and
// it runs out once the level resumes.
TEST_F(PlayLevel, AnOverlayHoldsTheGameOverWaitUntilTheLevelResumes) {
  rt().scenes().registerScene("scripts.popup", [] { return std::make_shared<FakePopup>(); });
  start(1);
  untilPlay();
  untilVulnerable();
  game::setLives(0);
  me()->setLevelFish(1);
  eatenBy(schoolFish(2));
  wait(200);
  ASSERT_TRUE(game::levelRun().isGameOver);
  ASSERT_TRUE(rt().scenes().showOverlay("scripts.popup",
                                        {.isModal = true, .effect = "", .time = 0, .params = {{"popup", "pause"}}}));
  EXPECT_TRUE(game::screenFlags().isPause);
  wait(4000);
  EXPECT_TRUE(dump("hud")["popup"].is_null());
  game::setPause(false);
  ASSERT_TRUE(rt().scenes().hideOverlay());
  wait(2200);
  EXPECT_EQ(dump("hud")["popup"], "gameover");
}

TEST_F(PlayLevel, WinningSwimsOffAndRecordsTheWin) {
  ASSERT_TRUE(game::saveData());  // data.txt as the loading scene leaves it
  start(1);
  untilPlay();
  untilVulnerable();
  game::setMuctieu(99.5);
  bite(schoolFish(1));
  wait(200);
  EXPECT_TRUE(game::levelRun().isWin);
  EXPECT_TRUE(me()->isProtected());
  // Full lives and no bonus angel: the bonus phase ends 2 s after the win.
  wait(2100);
  for (int i = 0; i < 30 * 5 && !dump("hud")["win"].get<bool>(); ++i) rt().tick();
  EXPECT_TRUE(dump("hud")["win"]);
  EXPECT_FALSE(game::levelRun().isPlaygame);
  EXPECT_FALSE(dump("hud")["pauseEnabled"]);
  shot("level1_perpect");
  auto saved = rt().files().read(game::config().filename);
  ASSERT_TRUE(saved);
  auto rec = nlohmann::json::parse(*saved);
  EXPECT_EQ(rec["levelCurrent"], 1);
  EXPECT_GE(rec["levelOpen"].get<int>(), 2);
  // The school swims out; the fish swims off to the right, then the completion popup.
  for (int i = 0; i < 30 * 20 && dump("hud")["popup"].is_null(); ++i) rt().tick();
  EXPECT_EQ(dump("hud")["popup"], "complete");
  EXPECT_FALSE(me()->isLeft);
  EXPECT_GT(me()->obj->x + area()->x, 800);
}

TEST_F(PlayLevel, WinningShortOfLivesSendsThemUpFirst) {
  start(1);
  untilPlay();
  untilVulnerable();
  game::setLives(1);
  game::setMuctieu(99.5);
  bite(schoolFish(1));
  wait(2200);
  ASSERT_TRUE(area()->upReward);
  EXPECT_EQ(area()->upReward->record.loop.value_or(0), 2);
  EXPECT_FALSE(game::levelRun().isViaScene);
  // Two extra lives rise one after another (pace 3 to 7), then 3 s later the exit may run.
  for (int i = 0; i < 30 * 40 && area()->upReward->isLoop(); ++i) rt().tick();
  EXPECT_EQ(area()->upReward->obj.size(), 2u);
  EXPECT_FALSE(area()->upReward->isLoop());
}

TEST_F(PlayLevel, BackOpensThePauseOnceAndBackAgainResumes) {
  rt().scenes().registerScene("scripts.popup", [] { return std::make_shared<FakePopup>(); });
  start(1);
  auto level = rt().scenes().current();
  ASSERT_TRUE(level);
  // During READY the key is taken and nothing happens.
  wait(1500);
  EXPECT_TRUE(level->backPressed());
  EXPECT_EQ(rt().scenes().overlayId(), "");
  untilPlay();
  untilVulnerable();

  EXPECT_TRUE(level->backPressed());
  wait(600);
  EXPECT_EQ(rt().scenes().overlayId(), "scripts.popup");
  EXPECT_TRUE(game::screenFlags().isPause);
  EXPECT_TRUE(game::screenFlags().isShowing);
  EXPECT_FALSE(bodies_running());
  // The world holds still: school fish do not move, the music is paused.
  auto f = schoolFish(1);
  double fx = f->x, fy = f->y;
  // A second press before the popup clears isBack is ignored.
  EXPECT_TRUE(level->backPressed());
  wait(1000);
  EXPECT_EQ(rt().scenes().overlayId(), "scripts.popup");
  EXPECT_DOUBLE_EQ(f->x, fx);
  EXPECT_DOUBLE_EQ(f->y, fy);

  // The popup names itself "pause"; back now resumes.
  game::setBack(false);
  EXPECT_TRUE(level->backPressed());
  wait(1000);
  EXPECT_EQ(rt().scenes().overlayId(), "");
  EXPECT_FALSE(game::screenFlags().isPause);
  EXPECT_FALSE(game::screenFlags().isShowing);
  EXPECT_FALSE(game::screenFlags().isBack);
  EXPECT_TRUE(bodies_running());
}

TEST_F(PlayLevel, PauseButtonDoesNothingAfterTheWin) {
  rt().scenes().registerScene("scripts.popup", [] { return std::make_shared<FakePopup>(); });
  start(1);
  untilPlay();
  game::setWin(true);
  game::classControl::pauseButton(engine::TouchPhase::Began);
  game::classControl::pauseButton(engine::TouchPhase::Ended);
  wait(600);
  EXPECT_EQ(rt().scenes().overlayId(), "");
  game::setWin(false);
  game::classControl::pauseButton(engine::TouchPhase::Ended);
  wait(600);
  EXPECT_EQ(rt().scenes().overlayId(), "scripts.popup");
  EXPECT_TRUE(game::screenFlags().isPause);
}

TEST_F(PlayLevel, WrongTargetsHideTheLevel) {
  // The HUD refuses targets that do not add up to 100, and play never starts.
  EXPECT_FALSE(game::classControl::newMenu({25, 40, 30}));
  EXPECT_FALSE(game::classControl::state().menu);
  auto root = engine::Group::create(nullptr);
  game::classControl::loadLevel(root);
  EXPECT_DOUBLE_EQ(root->alpha, 0);
  EXPECT_FALSE(game::levelRun().isPlaygame);
  EXPECT_TRUE(game::classControl::newMenu({25, 40, 35}));
  // Marks at 25 % and 65 % of the bar: their right edges on those fractions.
  double bw = game::classControl::state().menu->barWidth;
  EXPECT_DOUBLE_EQ(game::classControl::limitX(25, bw, 6) + 3, 400 - bw / 2 + bw * 0.25);
  EXPECT_DOUBLE_EQ(dump("hud")["limit2"].get<double>(), game::classControl::limitX(65, bw, 6));
  EXPECT_TRUE(game::classControl::newMenu({0, 60, 40}));
  EXPECT_TRUE(dump("hud")["limit1"].is_null());
  EXPECT_FALSE(dump("hud")["limit2"].is_null());
}

TEST_F(PlayLevel, LeavingTheLevelStopsAndReleasesEverything) {
  start(1);
  untilPlay();
  untilVulnerable();
  // What the level and its actors started: the ambient sounds, the music fade, the camera.
  std::shared_ptr<game::SceneClock> clock = game::currentPlayArea()->clock;
  EXPECT_GE(clock->activeTimers(), 2u);
  EXPECT_TRUE(
      rt().scenes().gotoScene("scripts.reset", {.effect = "", .time = 0, .params = {{"nameFile", "scripts.level"}}}));
  wait(500);
  EXPECT_FALSE(game::currentPlayArea());
  EXPECT_EQ(clock->activeTimers(), 0u);
  EXPECT_EQ(clock->activeTweens(), 0u);
  EXPECT_EQ(game::loadedAssets().audio.count("ingame"), 0u);
  EXPECT_EQ(game::loadedAssets().audio.count("eat1"), 0u);
  // reset hands over to the level loading, which loads the sounds again and builds the level.
  EXPECT_EQ(rt().scenes().currentId(), "scripts.loadgame");
  for (int i = 0; i < 30 * 10 && rt().scenes().currentId() != "scripts.level"; ++i) rt().tick();
  EXPECT_EQ(rt().scenes().currentId(), "scripts.level");
  EXPECT_EQ(game::loadedAssets().audio.count("ingame"), 1u);
  EXPECT_EQ(game::loadedAssets().audio.count("tangtruong"), 1u);
  wait(500);
  ASSERT_TRUE(game::currentPlayArea());
  EXPECT_EQ(dump("counts")["bootFish"], 22);
  EXPECT_FALSE(rt().scenes().isLoaded("scripts.reset"));
}

TEST_F(PlayLevel, EveryLevelBuildsAndStarts) {
  for (int n = 1; n <= game::levelData::count(); ++n) {
    if (n == 1) {
      start(n);
    } else {
      // A level cannot be entered from itself: replay goes through reset and the loading.
      game::setLevel(n);
      ASSERT_TRUE(rt().scenes().gotoScene("scripts.reset",
                                          {.effect = "", .time = 0, .params = {{"nameFile", "scripts.level"}}}));
      for (int i = 0; i < 30 * 10 && (rt().scenes().currentId() != "scripts.level" || !area()); ++i) rt().tick();
    }
    ASSERT_TRUE(area()) << "level " << n;
    ASSERT_TRUE(me()) << "level " << n;
    int expected = 0;
    for (const auto& b : game::levelData::get(n)->BootFish) expected += b.sl;
    EXPECT_EQ(dump("counts")["bootFish"], expected) << "level " << n;
    EXPECT_TRUE(dump("hud")["hasMenu"]) << "level " << n;
    untilPlay();
    wait(2000);
    EXPECT_TRUE(me()->body) << "level " << n;
  }
}

TEST_F(PlayLevel, SchoolFishFleeChaseAndSwimOutAfterTheWin) {
  start(2);  // flee distances 15, 30, 60; chase distances 0, 10, 20
  untilPlay();
  untilVulnerable();
  auto loc = *me()->getLocation();
  // A size-1 fish right beside a size-1 player runs away from it.
  auto prey = schoolFish(1);
  prey->x = loc.x + 10;
  prey->y = loc.y + 5;
  rt().tick();
  EXPECT_TRUE(prey->isInArea);
  EXPECT_FALSE(prey->isStepping());
  wait(2000);
  EXPECT_GT(prey->x, loc.x + 10);
  EXPECT_FALSE(prey->isInArea);
  EXPECT_TRUE(prey->isStepping());

  // A size-2 fish chases a size-1 player within its distance, unless the player is protected.
  auto hunter = schoolFish(2);
  loc = *me()->getLocation();
  hunter->x = loc.x + 12;
  hunter->y = loc.y;
  me()->tags->isProtected = true;
  rt().tick();
  EXPECT_FALSE(hunter->isInArea);
  me()->tags->isProtected = false;
  hunter->x = loc.x + 12;
  hunter->y = loc.y;
  rt().tick();
  EXPECT_TRUE(hunter->isInArea);

  // After the win every school fish swims out, and the eaten are not replaced.
  game::setWin(true);
  wait(100);
  auto f = schoolFish(1);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->isProtected());
  EXPECT_FALSE(f->isStepping());
  wait(20000);
  for (auto& g : area()->bootFish) {
    if (g && !g->isRemoved() && !g->hasEat()) {
      EXPECT_DOUBLE_EQ(g->alpha, 0) << "fish " << g->id;
    }
  }
}

TEST_F(PlayLevel, NoticeBoardShowsEachPreyTwoSecondsThenHides) {
  start(2);  // size-1 prey: type 6 only; size 2: type 1; size 3: type 2
  untilPlay();
  for (int i = 0; i < 60 && me()->objTween; ++i) rt().tick();  // the entry glide
  rt().tick();
  EXPECT_TRUE(me()->noticeIsShow);
  EXPECT_DOUBLE_EQ(me()->groupNotice->alpha, 1);
  ASSERT_EQ(me()->fishInNotice[1].size(), 1u);
  EXPECT_DOUBLE_EQ(me()->fishInNotice[1][0].img->alpha, 1);
  wait(2100);
  EXPECT_FALSE(me()->noticeIsShow);
  EXPECT_DOUBLE_EQ(me()->groupNotice->alpha, 0);
  // Growing announces the new size's prey.
  game::setMuctieu(24.5);
  auto prey = schoolFish(1);
  bite(prey);
  wait(200);
  ASSERT_EQ(me()->levelFish(), 2);
  EXPECT_TRUE(me()->noticeIsShow);
  EXPECT_EQ(me()->stageLevelFish, 2);
  EXPECT_DOUBLE_EQ(me()->fishInNotice[2][0].img->alpha, 1);
}

TEST_F(PlayLevel, PointsFlyIntoTheBarAndItEndsOnTheLatestTotal) {
  start(1);
  untilPlay();
  untilVulnerable();
  bite(schoolFish(1));
  wait(100);
  bite(schoolFish(1));
  wait(100);
  EXPECT_EQ(game::progress().totalscore, 2);
  wait(3000);  // up 50 over 400 ms, then to the score at 0.6 a millisecond
  EXPECT_EQ(dump("hud")["totalScore"], "2");
}

TEST_F(PlayLevel, IncompleteRecordsAreRefusedWithTheTwoLogLines) {
  auto area = game::PlayArea::create(nullptr);
  using Boot = game::levelData::LevelBootFish;
  const Boot boot = {
      .typeFish = 6, .levelFish = 1, .sl = 1, .score = 1, .percent = 1, .distanceRun = 0, .distanceChase = 0};
  ASSERT_TRUE(game::classBootFish::create(boot, area));
  auto refusedBy = [&](auto make) {
    log_.clear();
    bool none = !make();
    bool lines = std::find(log_.begin(), log_.end(), "Thông báo") != log_.end() &&
                 std::find(log_.begin(), log_.end(), "Thông tin cung cấp chưa đầy đủ") != log_.end();
    return none && lines;
  };
  auto refusedBoot = [&](const Boot& rec) { return refusedBy([&] { return game::classBootFish::create(rec, area); }); };
  using Mine = game::levelData::LevelMyFish;
  auto refused = [&](const Mine& rec) { return refusedBy([&] { return game::classMyFish::create(rec, area); }); };
  const std::pair<const char*, void (*)(Boot&)> missing[] = {
      {"typeFish", [](Boot& b) { b.typeFish.reset(); }},
      {"levelFish", [](Boot& b) { b.levelFish.reset(); }},
      {"score", [](Boot& b) { b.score.reset(); }},
      {"percent", [](Boot& b) { b.percent.reset(); }},
      {"distanceRun", [](Boot& b) { b.distanceRun.reset(); }},
      {"distanceChase", [](Boot& b) { b.distanceChase.reset(); }},
  };
  for (const auto& [k, erase] : missing) {
    auto r = boot;
    erase(r);
    EXPECT_TRUE(refusedBoot(r)) << k;
  }
  auto large = boot;
  large.typeFish = 99;
  EXPECT_TRUE(refusedBoot(large));

  const Mine mine = {.typeFish = 8, .levelFish = 1, .muctieu = std::array<double, 3>{25, 40, 35}};
  ASSERT_TRUE(game::classMyFish::create(mine, area));
  const std::pair<const char*, void (*)(Mine&)> mineMissing[] = {
      {"typeFish", [](Mine& m) { m.typeFish.reset(); }},
      {"levelFish", [](Mine& m) { m.levelFish.reset(); }},
      {"muctieu", [](Mine& m) { m.muctieu.reset(); }},
  };
  for (const auto& [k, erase] : mineMissing) {
    auto r = mine;
    erase(r);
    EXPECT_TRUE(refused(r)) << k;
  }
  auto noPlayerSizes = mine;
  noPlayerSizes.typeFish = 6;  // a school-fish type has no player sizes
  EXPECT_TRUE(refused(noPlayerSizes));
  // Pickup entries of another type make nothing.
  EXPECT_FALSE(game::classSanvat::createObject({.type = "tienca"}, area));
  EXPECT_TRUE(game::classSanvat::createObject({.type = "star"}, area));
}

TEST(PlayLoading, BatchesCoverEverySoundOnce) {
  for (int n = 4; n <= 7; ++n) {
    auto b = game::LoadBatches::make(n, 13);
    std::vector<int> seen(13, 0);
    for (int c = 1; c <= 100; ++c) {
      if (c % b.step != 0) continue;
      auto [from, to] = b.batch(c / b.step, 13);
      for (int i = from; i < to; ++i) ++seen[static_cast<size_t>(i)];
    }
    for (int v : seen) EXPECT_EQ(v, 1) << "n " << n;
  }
  auto b = game::LoadBatches::make(7, 9);
  EXPECT_EQ(b.perBatch, 2);
  EXPECT_EQ(b.step, 14);
  EXPECT_EQ(b.batch(5, 9), (std::pair<int, int>{8, 9}));
  EXPECT_EQ(b.batch(6, 9), (std::pair<int, int>{0, 0}));
}

}  // namespace
