// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scenes/register_screens.h"

#include <memory>

#include "engine/core/runtime.h"
#include "engine/scene/scene.h"
#include "game/scenes/ads_calls.h"
#include "game/scenes/credit.h"
#include "game/scenes/load.h"
#include "game/scenes/map.h"
#include "game/scenes/menu.h"

namespace game {

using engine::rt;

// Registers the loading, menu, map and credit scenes and a dump field for each of the last three,
// plus one for advert calls. Providers find their scene at call time and answer null when it is
// not there.
void registerScreens() {
  auto& sc = rt().scenes();
  // The real first loading scene: it replaces any stand-in registered under the same id.
  sc.registerScene(kLoadScene, [] { return std::make_shared<LoadScene>(); });
  sc.registerScene(kMenuScene, [] { return std::make_shared<MenuScene>(); });
  sc.registerScene(kMapScene, [] { return std::make_shared<MapScene>(); });
  sc.registerScene(kCreditScene, [] { return std::make_shared<CreditScene>(); });

  auto& d = rt().dumpProviders();
  d.add("menu", [] {
    auto m = currentMenu();
    // The menu must also be the current scene; a menu object that is still alive behind another
    // scene gives null.
    return m && rt().scenes().currentId() == kMenuScene ? m->dump() : nlohmann::json(nullptr);
  });
  d.add("map", [] {
    // The cast gives null both when no scene is found and when it has another type.
    auto m = std::dynamic_pointer_cast<MapScene>(rt().scenes().get(kMapScene));
    return m ? m->dump() : nlohmann::json(nullptr);
  });
  d.add("credit", [] {
    // The credits are looked for as the overlay, not as the current scene.
    auto c = std::dynamic_pointer_cast<CreditScene>(rt().scenes().overlay());
    return c ? c->dump() : nlohmann::json(nullptr);
  });
  d.add("ads", [] {
    const auto& c = adsCalls::counts();
    return nlohmann::json{{"showBanner", c.showBanner},
                          {"hideBanner", c.hideBanner},
                          {"getData", c.getData},
                          {"bannerShown", c.bannerShown}};
  });
}

}  // namespace game
