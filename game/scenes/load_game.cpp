// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scenes/load_game.h"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/display/image.h"
#include "game/state/daily_run.h"
#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/state/loaded_assets.h"
#include "game/state/progress.h"
#include "game/state/scene_ids.h"
#include "game/state/screen_flags.h"
#include "game/play/play_kit.h"
#include "game/scenes/level.h"
#include "game/scenes/scene_kit.h"

namespace game {

using engine::rt;

// perBatch is N / n rounded up and step is 100 / n rounded down, both in whole numbers. With n = 6
// and N = 20 that gives 4 sounds every 16 ticks, at 16, 32 and so on to 96. n is raised to at
// least 1 so neither division can be by zero.
LoadBatches LoadBatches::make(int n, int N) {
  LoadBatches b;
  b.n = std::max(1, n);
  b.perBatch = (N + b.n - 1) / b.n;
  b.step = 100 / b.n;
  return b;
}

std::pair<int, int> LoadBatches::batch(int b, int N) const {
  int from = (b - 1) * perBatch;
  int to = std::min(b * perBatch, N);
  // Rounding up can use the sounds early: with N = 9 and perBatch = 2, batch 5 is {8, 9} and batch
  // 6 would start at 10, so it comes back empty.
  if (from >= to) return {0, 0};
  return {from, to};
}

void LoadGameScene::create(const nlohmann::json& /*params*/) {
  setNameFile(kLoadGameScene);
  setShowScene(false);
  if (const auto* rec = levelData::get(progress().level)) {
    auto bg = engine::Image::create(view(), rec->Scene.background);
    bg->x = 400;
    // This equals half the picture's height: one 600 high gets y = 300, so with a centred anchor
    // its top edge meets the top of the screen.
    bg->y = 240 + (bg->height() - 480) / 2;
  }
  auto font = loadedAssets().bmf.arial;
  if (!font) {
    BmfFonts fonts = loadedAssets().bmf;
    font = fonts.arial = libBmf::loadFont(kBmfArial);
    setFonts(fonts);
  }
  text =
      libBmf::newEmbossedText(view(), {.text = "Loading...0%", .font = font, .size = 60, .align = "left", .base = 5});
  text->x = 400;
  text->y = 430;
}

void LoadGameScene::didShow(const nlohmann::json& params) {
  removeSceneLeft(params, kLoadGameScene);
  setShowScene(true);
  // The level is built in one tick at the end of this screen: its pictures decode meanwhile.
  if (const auto* rec = levelData::get(progress().level)) rt().display().textures().prefetch(levelPictures(*rec));
  // The timers hold the scene weakly, so a callback that outlives it does nothing.
  std::weak_ptr<LoadGameScene> w = std::static_pointer_cast<LoadGameScene>(rt().scenes().get(kLoadGameScene));
  clock_.add(rt().timers().performWithDelay(200, [w](int) {
    auto s = w.lock();
    if (!s) return;
    // The day's reef: the same fish at the same moments for everyone who plays that date.
    if (dailyRun().active)
      rt().random().seed(dailyRun().reef->seed);
    else
      rt().random().seedFromClock();
    // Set before the tick timer starts, because tick divides by batches.step.
    s->batches = LoadBatches::make(rnd(4, 7), static_cast<int>(config().list_audio_ingame.size()));
    s->clock_.add(rt().timers().performWithDelay(
        50,
        [w](int c) {
          if (auto s2 = w.lock()) s2->tick(c);
        },
        100));
  }));
}

void LoadGameScene::tick(int c) {
  if (text) text->setText("Loading..." + std::to_string(c) + "%");
  int N = static_cast<int>(config().list_audio_ingame.size());
  if (batches.step > 0 && c % batches.step == 0) {
    auto [from, to] = batches.batch(c / batches.step, N);
    for (int i = from; i < to; ++i)
      loadSound(config().list_audio_ingame[static_cast<size_t>(i)], config().list_audio_ingame[static_cast<size_t>(i)]);
  }
  if (c == 50) {
    setupLevelModule();
    // The music is stored under the fixed name "ingame", whichever level it belongs to.
    if (const auto* rec = levelData::get(progress().level)) loadSound("ingame", rec->Scene.audio);
  }
  if (c == 100) {
    // Kept on the scene's clock, so hiding the scene first cancels the move to the level.
    clock_.add(rt().timers().performWithDelay(50, [](int) {
      rt().scenes().gotoScene(kLevelScene, {.effect = "fade", .time = 400, .params = {{"nameFile", kLoadGameScene}}});
    }));
  }
}

void LoadGameScene::willHide() { clock_.cancelAll(); }

}  // namespace game
