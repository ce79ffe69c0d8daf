// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scenes/load.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/display/image.h"
#include "engine/display/text.h"
#include "game/state/daily_run.h"
#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/state/loaded_assets.h"
#include "game/state/options.h"
#include "game/state/progress.h"
#include "game/state/save_data.h"
#include "game/state/scene_ids.h"
#include "game/support/audio_channels.h"
#include "game/support/focus_cursor.h"
#include "game/support/key_controller.h"
#include "game/support/keyboard.h"
#include "game/support/lib_function.h"
#include "game/play/level_data.h"
#include "game/scenes/ads_calls.h"
#include "game/scenes/daily_reef.h"
#include "game/scenes/menu.h"

namespace game {

using engine::rt;

const std::vector<std::string>& menuSounds() {
  static const std::vector<std::string> names = {"credits", "songdanh", "botnuoc", "menu",  "map",
                                                 "touch",   "soap",     "click2",  "select"};
  return names;
}

void LoadScene::create(const nlohmann::json& /*params*/) {
  auto bg = engine::Image::create(view(), config().path.image + "bgmain1.jpg");
  bg->x = kScreenW / 2.0;
  bg->y = kScreenH / 2.0;
  text = libBmf::newEmbossedText(
      view(), {.text = "Loading...0%", .font = loadedAssets().bmf.arial, .size = 60, .align = "left", .base = 5});
  text->x = 400;
  text->y = 430;
  createCursor();
}

void LoadScene::didShow(const nlohmann::json& /*params*/) {
  // The menu that follows is built in one tick: its large pictures decode meanwhile (not
  // for practice and the day's reef, which go straight to a level).
  if (!levelData::requestedLevel() && !dailyRun().reef) rt().display().textures().prefetch(menuPictures());
  // The engine keeps its 20 channels for the game from the start, so there is nothing to
  // reserve here.
  std::weak_ptr<LoadScene> weak = weak_from_this();
  clock_.add(rt().timers().performWithDelay(kStartDelayMs, [weak](int) {
    auto me = weak.lock();
    if (!me) return;
    rt().random().seedFromClock();
    me->batches = LoadBatches::make(rt().random().random(4, 7), static_cast<int>(menuSounds().size()));
    me->clock_.add(rt().timers().performWithDelay(
        kTickMs,
        [weak](int c) {
          if (auto s = weak.lock()) s->tick(c);
        },
        100));
  }));
}

void LoadScene::tick(int c) {
  if (text) text->setText("Loading..." + std::to_string(c) + "%");
  const auto& names = menuSounds();
  const int N = static_cast<int>(names.size());
  if (batches.step > 0 && c % batches.step == 0) {
    auto [from, to] = batches.batch(c / batches.step, N);
    for (int i = from; i < to; ++i) {
      classControl::loadSound(names[static_cast<size_t>(i)]);
      ++loaded;
    }
  }
  if (c == 50) halfWay();
  if (c == 100) finish();
}

void LoadScene::halfWay() {
  // The game modules are compiled in and ready; what is left of their bring-up is the saved
  // progress and the volumes.
  loadSaveDataAtStart();  // logs "Luu thanh cong" / "Khong luu duoc du lieu" on a first start
  classControl::applyLoadingVolumes();
  createKeyBoard();  // Key_board: arial at size 75, "select" presses its keys
}

void LoadScene::finish() {
  keyController::setupKey(config().key_controller);
  // Practice and tests go straight to a level's loading screen: its background decodes
  // while the menu's pictures are no longer wanted.
  if (auto level = levelData::requestedLevel(); level && !dailyRun().reef)
    if (const auto* rec = levelData::get(*level)) rt().display().textures().prefetch({rec->Scene.background});
  std::weak_ptr<LoadScene> weak = weak_from_this();
  adsCalls::getData([weak] {
    // The fetch may finish after the scene has gone (a test, a quit): then nothing moves.
    auto me = weak.lock();
    if (!me) return;
    me->clock_.add(rt().timers().performWithDelay(kChooseDelayMs, [weak](int) {
      if (!weak.lock()) return;
      const std::string next = chooseNext();
      rt().scenes().gotoScene(next, {.effect = "fade", .time = 500, .params = {{"nameFile", kLoadScene}}});
    }));
  });
}

std::string LoadScene::chooseNext() {
  if (dailyRun().reef) {
    if (!keyController::getStageSetup()) keyController::setKeyDefault(config().key_controller);
    dailyReef::prepareRun();
    return kLoadGameScene;
  }
  if (auto level = levelData::requestedLevel()) {
    // Practice and tests: straight into the level, past the menus and the key setup, with
    // the keys working.
    if (!keyController::getStageSetup()) keyController::setKeyDefault(config().key_controller);
    setLevel(*level);
    return kLoadGameScene;
  }
  if (keyController::getStageSetup()) return kMenuScene;
  if (!options().isGamepad) {
    keyController::setKeyDefault(config().key_controller);
    return kMenuScene;
  }
  return kSetupKeyScene;
}

void LoadScene::willHide() { clock_.cancelAll(); }

}  // namespace game
