#include "game/scenes/reset.h"

#include "engine/core/runtime.h"
#include "game/state/global.h"
#include "game/scenes/scene_kit.h"

namespace game {

using engine::rt;

void ResetScene::create(const nlohmann::json& /*params*/) { global().nameFile = "scripts.reset"; }

void ResetScene::didShow(const nlohmann::json& params) {
  removeSceneLeft(params, "scripts.reset");
  global().timer.add(rt().timers().performWithDelay(1, [](int) {
    rt().scenes().gotoScene("scripts.loadgame", {.effect = "", .time = 0, .params = {{"nameFile", "scripts.reset"}}});
  }));
}

void ResetScene::willHide() { global().timer.cancelAll(); }

bool ResetScene::backPressed() {
  rt().scenes().hideOverlay();
  return true;
}

}  // namespace game
