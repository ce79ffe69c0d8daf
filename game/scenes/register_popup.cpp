// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scenes/register_popup.h"

#include "engine/core/runtime.h"
#include "engine/scene/scene.h"
#include "game/support/focus_cursor.h"
#include "game/scenes/popup.h"

namespace game {

using engine::rt;

// Registers the popup kinds, the scene that shows them and the dump fields for cursor and popup.
// The advert count is added after the popup's own data, so it is present even with no popup up.
void registerPopupScenes() {
  registerLevelPopupKinds();
  registerGamePopupKinds();
  registerOptionPopupKind();
  rt().scenes().registerScene(kPopupScene, [] { return std::make_shared<PopupScene>(); });
  registerCursorDump();
  rt().dumpProviders().add("popup", [] {
    auto p = currentPopup();
    nlohmann::json j = p ? p->dump() : nlohmann::json{{"kind", nullptr}};
    j["interstitials"] = interstitialRequests();
    return j;
  });
}

}  // namespace game
