// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scenes/register_online.h"

#include "engine/core/runtime.h"
#include "game/scenes/leaderboard.h"
#include "game/scenes/popup_enter_name.h"
#include "game/services/ads_manager.h"

namespace game {

// Registers the leaderboard and the name popup, plus a dump field that asks the ads manager anew
// at each call.
void registerOnlineScenes() {
  registerLeaderboard();
  registerEnterNamePopupKind();
  engine::rt().dumpProviders().add("adsManager", [] { return adsManager().dump(); });
}

}  // namespace game
