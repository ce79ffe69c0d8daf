// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scenes/reset.h"

#include "engine/core/runtime.h"
#include "game/state/global.h"
#include "game/state/scene_ids.h"
#include "game/state/screen_flags.h"
#include "game/scenes/scene_kit.h"

namespace game {

using engine::rt;

// Restarts a level by bouncing: once shown, it drops the scene it came from and, a timer tick
// later, goes on to the level loading; hiding cancels that step.
void ResetScene::create(const nlohmann::json& /*params*/) { setNameFile(kResetScene); }

void ResetScene::didShow(const nlohmann::json& params) {
  removeSceneLeft(params, kResetScene);
  // The go-to waits for a timer rather than running inside didShow.
  clock_.add(rt().timers().performWithDelay(1, [](int) {
    rt().scenes().gotoScene(kLoadGameScene, {.effect = "", .time = 0, .params = {{"nameFile", kResetScene}}});
  }));
}

void ResetScene::willHide() { clock_.cancelAll(); }

bool ResetScene::backPressed() {
  rt().scenes().hideOverlay();
  return true;
}

}  // namespace game
