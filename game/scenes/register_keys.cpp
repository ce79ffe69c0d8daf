// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scenes/register_keys.h"

#include "engine/core/runtime.h"
#include "engine/scene/scene.h"
#include "game/support/keyboard.h"
#include "game/scenes/popup.h"
#include "game/scenes/setup_key.h"

namespace game {

using engine::rt;

void registerKeyScenes() {
  rt().scenes().registerScene(kSetupKeyScene, [] { return std::make_shared<SetupKeyScene>(); });
  rt().dumpProviders().add("keyboard", [] { return dumpKeyboard(); });
  rt().dumpProviders().add("setupkey", [] {
    auto s = currentSetupKey();
    return s ? s->dump() : nlohmann::json(nullptr);
  });
  // A popup leaves the keys to the keyboard while it is up, and a touch on its backdrop
  // puts the keyboard away.
  auto& kb = popupKeyboard();
  kb.isShow = [] {
    auto k = Key_board();
    // Shown inside a popup that has since gone counts as hidden.
    return k && k->isShow && k->view->isOnStage();
  };
  kb.hide = [] {
    if (auto k = Key_board()) k->hide();
  };
}

}  // namespace game
