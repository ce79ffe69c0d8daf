// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scenes/level.h"

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/image.h"
#include "engine/physics/physics.h"
#include "game/state/daily_run.h"
#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/state/level_run.h"
#include "game/state/progress.h"
#include "game/state/scene_ids.h"
#include "game/state/screen_flags.h"
#include "game/support/focus_cursor.h"
#include "game/play/boot_fish.h"
#include "game/play/bubble_emitter.h"
#include "game/play/fish_table.h"
#include "game/play/hud.h"
#include "game/play/my_fish.h"
#include "game/play/pickup.h"
#include "game/play/run_input.h"
#include "game/play/sanvat_emitter.h"
#include "game/play/shark.h"
#include "game/scenes/scene_kit.h"

namespace game {

using engine::rt;

namespace {
// Weak, so the play area lives and dies with its scene. create sets it and didHide clears it,
// later than currentLevel, which willHide clears: while the scene hides, currentPlayArea still
// returns the area but ticks no longer reach the level.
std::weak_ptr<PlayArea> current;
std::weak_ptr<LevelScene> currentLevel;  // the level built last, until it is left
}  // namespace

std::shared_ptr<PlayArea> currentPlayArea() { return current.lock(); }

namespace {
// Marks the runtime the level module was set up in: a runtime reset drops its systems, so
// the next level sets physics and the scene manager up again.
struct LevelModuleMark : engine::System {
  // Runs before a tick and hands it to the level built last. Once that level has been left the
  // lock gives null and the tick passes without one.
  void beforeTick() override {
    if (auto level = currentLevel.lock()) level->beginTick();
  }
};
std::weak_ptr<LevelModuleMark> levelModuleMark;
}  // namespace

void setupLevelModule() {
  // The mark is held here by a weak pointer, so the runtime's own reference decides: while it
  // keeps the system, later calls return here and physics is not set up twice.
  if (!levelModuleMark.expired()) return;
  auto mark = std::make_shared<LevelModuleMark>();
  rt().addSystem(mark);
  levelModuleMark = mark;
  engine::physics().start();
  engine::physics().setGravity(0, 8);
  engine::physics().pause();
  rt().scenes().purgeOnSceneChange = true;
}

// Gives a border line a static body shaped by its first two points. A line with fewer than two
// points still gets a body, with the piece's default shape.
std::shared_ptr<Body> LevelScene::lineBody(const std::shared_ptr<engine::Line>& line, const std::string& name) {
  const auto& pts = line->points();
  BodyPiece piece;
  if (pts.size() >= 2) piece.shape = {pts[0].x, pts[0].y, pts[1].x, pts[1].y};
  auto b = bodies().add(line, {piece});
  b->isStatic = true;
  b->owner = line;
  b->tags->type = "line";
  b->tags->name = name;
  b->tags->groupIndex = 1;
  return b;
}

void LevelScene::create(const nlohmann::json& /*params*/) {
  setupLevelModule();
  // Before anything is built or drawn at random: the run's seed and, replaying, its state.
  runInput::beginRun();
  // From here on the tick hook reaches this level, taking over from any level still on its way
  // out.
  currentLevel = weak_from_this();
  setNameFile(kLevelScene);
  setShowScene(false);
  root = engine::Group::create(view());
  groupGame = PlayArea::create(root);
  groupGame->clock = clock_;  // the actors keep their waits and glides in the level's clock
  current = groupGame;

  const auto* record = levelData::get(progress().level);
  const double W = kScreenW, H = kScreenH;
  // Without a record for the current level the scene is still made, with its border lines sized by
  // the area's default bgW and bgH, but with no background and no actors.
  if (record) {
    groupGame->levelRecord = record;
    groupGame->background = engine::Image::create(groupGame, record->Scene.background);
    // A picture that reports no width leaves the default size in place, so the borders below do
    // not collapse to zero.
    if (groupGame->background->width() > 0) {
      groupGame->bgW = groupGame->background->width();
      groupGame->bgH = groupGame->background->height();
    }
    groupGame->background->x = W / 2;
    groupGame->background->y = H / 2;
  }
  double BW = groupGame->bgW, BH = groupGame->bgH;
  groupGame->x = 0;
  // Shifts the area down by half of what the background has over the screen height. With a
  // background 200 taller, y is 100 and T is -100, so the top line lands at 0 in the view and the
  // bottom line, B = H + 100, at H + 200.
  groupGame->y = (BH - H) / 2;
  double L = (W - BW) / 2, R = W + (BW - W) / 2, T = -(BH - H) / 2, B = H + (BH - H) / 2;
  // Extra length on both ends of the border lines, so they reach past the background's left and
  // right edges by k.
  double k = config().khoangtrongX;
  lineTop = engine::Line::create(groupGame, {L - k, T, R + k, T});
  lineTop->name = "linetop";
  lineTop->isVisible = false;
  lineBody(lineTop, "linetop");
  lineBottom = engine::Line::create(groupGame, {L - k, B, R + k, B});
  lineBottom->name = "linebottom";
  lineBottom->isVisible = false;
  lineBody(lineBottom, "linebottom");

  groupGame->groupFront = engine::Group::create(groupGame);
  if (record && record->Scene.bgbottom && !record->Scene.bgbottom->empty()) {
    auto img = engine::Image::create(groupGame->groupFront, *record->Scene.bgbottom);
    // One factor for both axes, so the picture spans the background's width without distortion. A
    // 500 wide picture over a 1000 wide background is doubled, and the anchor keeps its lower edge
    // on B.
    if (img->width() > 0) img->xScale = img->yScale = BW / img->width();
    img->anchorX = 0.5;
    img->anchorY = 1;
    img->x = W / 2;
    img->y = B;
  }

  classControl::attachLevel(root, clock_);
  classControl::loadTitle();

  // The dimming sheet lies in the view and not in root, so it covers the whole screen whatever the
  // play area does. pauseLevel shows it and resumeLevel hides it.
  bgmodal = engine::Rect::create(view(), W / 2, H / 2, W, H);
  bgmodal->setFillColor(0, 0, 0, 0.5);
  bgmodal->isVisible = false;
  classControl::setDimLayer(bgmodal);

  // Cleared before build, so that whatever the actors record while they are made is not wiped
  // afterwards.
  clearLevelRun();
  setPause(false);
  clearOverlay();
  if (record) build(*record);

  // The titles stay above the play area and the joystick.
  classControl::titlesToFront();

  // The level's targets for the menu. The list stays empty when there is no record or it names
  // none, and the menu is made all the same.
  std::vector<double> m;
  if (record && record->MyFish.muctieu) m.assign(record->MyFish.muctieu->begin(), record->MyFish.muctieu->end());
  classControl::newMenu(m);
}

// Collects the picture paths a level needs, from its record alone and without building anything.
// Entries with no fish type, or a type missing from the fish table, add nothing; a type used by
// two entries is listed twice.
std::vector<std::string> levelPictures(const levelData::Level& level) {
  std::vector<std::string> out = {level.Scene.background};
  if (level.Scene.bgbottom) out.push_back(*level.Scene.bgbottom);
  std::vector<int> types;
  if (level.MyFish.typeFish) types.push_back(*level.MyFish.typeFish);
  for (const auto& e : level.BootFish)
    if (e.typeFish) types.push_back(*e.typeFish);
  for (const auto& e : level.FishLarge)
    if (e.typeFish) types.push_back(*e.typeFish);
  for (int t : types)
    if (const auto* row = classFish::get(t)) out.push_back(row->stillPath(config().path.image));
  for (const char* f : {"img_soap1.png", "bg_menu.png", "bar_menu.png"}) out.push_back(config().path.image + f);
  return out;
}

void LevelScene::build(const levelData::Level& level) {
  auto& area = groupGame;
  area->groupFish = engine::Group::create(area);
  area->groupFish->name = "groupFish";

  // School fish, numbered across all entries in creation order.
  std::vector<std::shared_ptr<BootFish>> boots;
  for (const auto& e : level.BootFish) {
    for (int i = 0; i < e.sl; ++i) {
      auto f = classBootFish::create(e, area, true, false, true);
      if (!f) continue;
      // The number comes from the fish made so far, so a failed create leaves no gap: entries of 3
      // and 2 fish get ids 1 to 3 and 4 to 5, and if the second one fails the rest close up to 1
      // to 4.
      f->id = static_cast<int>(boots.size()) + 1;
      boots.push_back(f);
    }
  }
  area->bootFish = boots;

  area->myFish = classMyFish::create(level.MyFish, area);
  if (area->myFish) area->groupFish->insert(area->myFish);
  for (auto& f : boots) area->groupFish->insert(f);

  // Must come before the maker is fetched. If the maker is still empty, sharks and angel fish are
  // skipped while the star and 1up emitters are built as usual.
  installLargeFish();  // sharks and angel fish
  const auto& maker = largeFishMaker();
  for (const auto& e : level.FishLarge) {
    const std::string& type = e.type;
    if ((type != "shark" && type != "tienca") || !maker) continue;
    if (auto lf = maker(e, area, false)) {
      lf->largeType = type;
      area->FishLarge.push_back(lf);
      area->groupFish->insert(lf);
    }
  }
  {
    for (const auto& e : level.Sanvat) {
      const std::string& type = e.type;
      if (type == "star" || type == "1up") {
        if (auto em = classSanvat::createObject(e, area)) {
          area->Sanvat.push_back(em);
          area->groupFish->insert(em);
        }
      } else if (type == "tienca" && maker) {
        if (auto a = maker(e, area, true)) {
          a->largeType = type;
          // There is room for one bonus angel: a second entry takes the first one off the display
          // and replaces it, so the last entry in the record wins. runActors does not start it,
          // unlike the fish in FishLarge.
          if (area->bonusAngel) area->bonusAngel->removeSelf();
          area->bonusAngel = a;
          area->groupFish->insert(a);
        }
      }
    }
  }

  // The same lower edge that create gave the bottom line. The bubbles start 30 above it: with a
  // background 200 taller than the screen, yb is kScreenH + 70, cut to a whole number.
  double B = kScreenH + (area->bgH - kScreenH) / 2;
  int yb = static_cast<int>(B - 30);
  area->bubbles1 = classSanvat::createBotnuoc({6, 10}, {25, 30}, {400, 900}, {yb, yb}, area->bgH);
  area->bubbles2 = classSanvat::createBotnuoc({3, 5}, {25, 30}, {-50, 150}, {yb, yb}, area->bgH);
  area->groupFish->insert(area->bubbles1);
  area->groupFish->insert(area->bubbles2);

  // create made this group before groupFish existed, so without the call the fish would be drawn
  // over the bottom picture.
  area->groupFront->toFront();

  if (area->myFish) {
    // The order sets the layers in root: the touch layer goes in first, the play area is then
    // raised above it, and the joystick is added last so it stays on top of both.
    area->myFish->insertBgTouchOnGroup(root);
    area->toFront();
    area->myFish->insertJoystickOnGroup(root);
  }
}

void LevelScene::willShow(const nlohmann::json& /*params*/) {
  setShowScene(false);
  hideCursor();
}

void LevelScene::didShow(const nlohmann::json& params) {
  removeSceneLeft(params, kLevelScene);
  setShowScene(true);
  // READY after a second, held three seconds, then play.
  std::weak_ptr<SceneClock> wc = clock_;
  // The callbacks hold the clock weakly, so a timer kept in the clock does not keep that clock
  // alive. Both waits are added to it, so leaving during READY cancels them.
  clock_->add(rt().timers().performWithDelay(1000, [wc](int) {
    classControl::showReady([wc] {
      auto c = wc.lock();
      if (!c) return;
      c->add(rt().timers().performWithDelay(3000, [](int) {
        classControl::hideReady([] {
          // The scene is looked up again because at least four seconds have passed. If a different
          // kind of scene is current by now, play does not start.
          auto sc = std::dynamic_pointer_cast<LevelScene>(rt().scenes().current());
          if (!sc) return;
          sc->runActors();
          classControl::loadLevel(sc->root);
          playAudio("ingame", classControl::kChannelMusic, -1);
          increaseVolume(sc->clock_.get(), classControl::kChannelMusic);
        });
      }));
    });
  }));
}

// Starts play once READY is gone: the bodies first, then the actors that build made. The null
// checks cover a level built without a record.
void LevelScene::runActors() {
  auto& area = groupGame;
  if (!area) return;
  bodies().start();
  if (area->myFish) area->myFish->run();
  for (auto& f : area->bootFish)
    if (f) f->run();
  for (auto& f : area->FishLarge)
    if (f) f->run();
  for (auto& e : area->Sanvat)
    if (e) e->play();
  if (area->bubbles1) area->bubbles1->run();
  if (area->bubbles2) area->bubbles2->run();
  // Kept in a slot as well as in the clock, so willHide can cancel the wave sound by name.
  songdanh_.set(clock_->add(rt().timers().performWithDelay(
      5000, [](int) { playAudio("songdanh", classControl::kChannelWaves, 0); }, 0)));
  botnuoc_.set(clock_->add(rt().timers().performWithDelay(
      8000, [](int) { playAudio("botnuoc", classControl::kChannelBubbles, 0); }, 0)));
}

// Stops more than runActors starts: upReward and bonusAngel may have come into play since. The
// display objects stay, so the scene can still be drawn while it hides.
void LevelScene::stopActors() {
  auto& area = groupGame;
  if (!area) return;
  if (area->myFish) area->myFish->stop();
  for (auto& f : area->bootFish)
    if (f) f->stop();
  for (auto& f : area->FishLarge)
    if (f) f->stop();
  for (auto& e : area->Sanvat)
    if (e) e->stop();
  if (area->upReward) area->upReward->stop();
  if (area->bonusAngel) area->bonusAngel->stop();
  if (area->bubbles1) area->bubbles1->stop();
  if (area->bubbles2) area->bubbles2->stop();
}

// Each actor is taken down before the group that holds it, and the references are dropped last. A
// second call finds empty pointers and lists and does nothing.
void LevelScene::removeActors() {
  auto& area = groupGame;
  if (!area) return;
  if (area->myFish) {
    area->myFish->remove();
    area->myFish->removeFish();
    area->myFish->removeSelf();
  }
  for (auto& f : area->bootFish)
    if (f) f->removeFish();
  for (auto& f : area->FishLarge)
    if (f) f->removeFish();
  for (auto& e : area->Sanvat)
    if (e) e->removeSelf();
  if (area->upReward) area->upReward->removeSelf();
  if (area->bonusAngel) area->bonusAngel->removeFish();
  if (area->bubbles1) area->bubbles1->removeSelf();
  if (area->bubbles2) area->bubbles2->removeSelf();
  if (area->groupFish) area->groupFish->removeSelf();
  area->myFish.reset();
  area->bootFish.clear();
  area->FishLarge.clear();
  area->Sanvat.clear();
  area->upReward.reset();
  area->bonusAngel.reset();
  area->bubbles1.reset();
  area->bubbles2.reset();
  area->groupFish.reset();
}

void LevelScene::willHide() {
  // A level left from its pause ends where it was paused: what the popup did after (a
  // replay takes the score back) is not play.
  if (!runOver_)
    runInput::endRun(runRecord::Outcome::Left, worldPaused_ ? pausedLives_ : progress().lifeFish,
                     worldPaused_ ? pausedScore_ : progress().totalscore);
  runOver_ = true;
  // The next level may have been created before this one hides, in which case the pointer is
  // already its own and must be left alone.
  if (currentLevel.lock().get() == this) currentLevel.reset();
  stopActors();
  classControl::stopLevel();  // cancels everything in the level's clock
  songdanh_.cancel();
  botnuoc_.cancel();
  // This timer is not in the level's clock, so stopLevel does not reach it. Left running, it would
  // open the pause popup over the next scene.
  reopenPause_.cancel();
  releaseSound("ingame");
  for (const auto& n : config().list_audio_ingame) releaseSound(n);
}

void LevelScene::didHide() {
  // Waits until the scene is off screen, so the actors do not vanish while it is still hiding. The
  // bodies are cleared after the actors that use them.
  removeActors();
  bodies().clear();
  if (current.lock() == groupGame) current.reset();
}

void LevelScene::pauseLevel() {
  if (screenFlags().isPause) return;
  if (bgmodal) bgmodal->isVisible = true;
  pauseUnderOverlay();
  // A pause that comes between resumeLevel and the next tick finds the world still stopped.
  // Dropping the pending resume is enough, and the lives and score saved at the first pause stay
  // valid.
  if (resumePending_) {
    resumePending_ = false;  // the world has not started again yet
  } else {
    pauseWorld();
  }
}

void LevelScene::pauseWorld() {
  // Keeps a repeated pause from overwriting the saved lives and score, which endRun takes as the
  // state at the moment play stopped.
  if (worldPaused_) return;
  worldPaused_ = true;
  pausedLives_ = progress().lifeFish;
  pausedScore_ = progress().totalscore;
  bodies().pause();
  if (groupGame) {
    groupGame->pauseActors();
    // The bubbles too: they draw from the level's generator.
    if (groupGame->bubbles1) groupGame->bubbles1->stop();
    if (groupGame->bubbles2) groupGame->bubbles2->stop();
  }
  classControl::pause();
}

void LevelScene::resumeLevel() {
  if (screenFlags().isPause) return;
  clearOverlay();
  if (bgmodal) bgmodal->isVisible = false;
  resumeAudio(classControl::kChannelMusic);
  hideCursor();
  // The world is not started here but at the start of the next tick, in beginTick, so a resume
  // falls between ticks. A finished run stays stopped.
  if (worldPaused_ && !runOver_) resumePending_ = true;
}

void LevelScene::resumeWorld() {
  if (!worldPaused_) return;
  worldPaused_ = false;
  // The input side is told before bodies and actors move again.
  runInput::worldResumed();
  bodies().start();
  if (groupGame) {
    groupGame->resumeActors();
    if (groupGame->bubbles1) groupGame->bubbles1->run();
    if (groupGame->bubbles2) groupGame->bubbles2->run();
  }
  classControl::resume();
}

// Order matters: a pending resume takes effect first, so the tick counts as play; a paused or
// finished level then stops here, and its run takes no tick.
void LevelScene::beginTick() {
  if (resumePending_) {
    resumePending_ = false;
    // If a pause was set in the meantime the world stays stopped. worldPaused_ is still true, so
    // the next resumeLevel asks for the resume again.
    if (!screenFlags().isPause) resumeWorld();
  }
  if (worldPaused_ || runOver_) return;
  if (runInput::pauseBefore()) {
    // The recorded pause, without its length: its actors stop and start again as they did.
    pauseWorld();
    resumeWorld();
  }
  if (!runInput::beginTick()) {
    // A replayed run has had all its ticks.
    runOver_ = true;
    // With runOver_ set, resumeLevel no longer asks for a resume, so the replay stays frozen on
    // its last tick.
    pauseWorld();
  }
}

void LevelScene::overlayBegan(const std::string& /*overlayId*/, const nlohmann::json& params) {
  // Comes first because it saves the lives and score that endRun is given below.
  pauseLevel();
  // The popup that ends a level ends its run: nothing after it is play.
  const std::string kind = params.is_object() && params.contains("popup") && params["popup"].is_string()
                               ? params["popup"].get<std::string>()
                               : "";
  // A day's run ends in a panel of its own where the level's won or lost popup would open.
  const bool dailyEnd = kind == "daily" && dailyRun().finished;
  if (runOver_ || (kind != "complete" && kind != "win" && kind != "gameover" && !dailyEnd)) return;
  runOver_ = true;
  // A day's run goes by its own won flag, other popups by their name: "gameover" is a loss, "win"
  // and "complete" are wins. A finished daily run with won false is recorded as GameOver.
  const bool lost = dailyEnd ? !dailyRun().won : kind == "gameover";
  runInput::endRun(lost ? runRecord::Outcome::GameOver : runRecord::Outcome::Win, pausedLives_, pausedScore_);
}

void LevelScene::overlayEnded(const std::string& /*overlayId*/) { resumeLevel(); }

bool LevelScene::backPressed() {
  // Ignored until play has begun, and while an earlier back press is still marked as being
  // handled.
  if (!levelRun().isPlaygame || screenFlags().isBack) return true;
  const bool popupUp = screenFlags().isShowing || screenFlags().isPause;
  if (!popupUp && !classControl::pauseAllowed()) return true;  // won or lost: back does nothing
  // Set before any overlay is touched, so a second press during the slide does not act twice. It
  // is not cleared in this method.
  setBack(true);
  auto& scenes = rt().scenes();
  auto reopenPause = [this] {
    // The popup being closed slides for 300 ms, so a wait of 400 ms opens the pause popup about
    // 100 ms after it has gone.
    reopenPause_.set(rt().timers().performWithDelay(400, [](int) {
      rt().scenes().showOverlay(
          kPopupScene,
          {.isModal = true, .effect = "", .time = 400, .params = {{"popup", "pause"}, {"comefrom", "exit"}}});
    }));
  };
  if (!screenFlags().isShowing && !screenFlags().isPause) {
    pauseAudio(classControl::kChannelMusic);
    classControl::openPopup("pause", "level");
  } else if (screenFlags().popupName == "pause") {
    // Cleared before the overlay goes, because resumeLevel returns at once while the flag is set.
    // The exit and option branches leave it alone, so the level stays paused until the pause popup
    // is back.
    setPause(false);
    scenes.hideOverlay("slideUp", 400);
  } else if (screenFlags().popupName == "exit") {
    scenes.hideOverlay("slideLeft", 300);
    reopenPause();
  } else if (screenFlags().popupName == "option") {
    scenes.hideOverlay("slideDown", 300);
    reopenPause();
  }
  return true;
}

}  // namespace game
