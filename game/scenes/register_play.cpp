// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scenes/register_play.h"

#include "engine/core/json.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene.h"
#include "engine/system/files.h"
#include "game/state/game_config.h"
#include "game/state/scene_ids.h"
#include "game/play/boot_fish.h"
#include "game/play/hud.h"
#include "game/play/my_fish.h"
#include "game/play/pickup.h"
#include "game/play/sanvat_emitter.h"
#include "game/scenes/level.h"
#include "game/scenes/load_game.h"
#include "game/scenes/reset.h"

namespace game {

using engine::rt;

// Registers the loading, level and reset scenes, each with a factory that makes a new scene
// object, and then the providers that describe play in the state dump. The play providers look up
// the current play area at every call and keep no pointer to it, so they answer null when no level
// is there. The saved progress is read from its file instead, so it can differ from the values in
// memory.
void registerPlayScenes() {
  auto& sc = rt().scenes();
  sc.registerScene(kLoadGameScene, [] { return std::make_shared<LoadGameScene>(); });
  sc.registerScene(kLevelScene, [] { return std::make_shared<LevelScene>(); });
  sc.registerScene(kResetScene, [] { return std::make_shared<ResetScene>(); });

  auto& d = rt().dumpProviders();
  d.add("player", [] {
    auto a = currentPlayArea();
    // The area can exist before its fish, and the fish without its display object, so all three
    // are tested before any field is read.
    if (!a || !a->myFish || !a->myFish->obj) return nlohmann::json(nullptr);
    auto& f = *a->myFish;
    // The notice board's box on the canvas, while it shows.
    nlohmann::json notice = nullptr;
    // A notice faded to alpha 0 counts as not showing, even with its flag still set.
    if (f.noticeIsShow && f.groupNotice && f.noticeBoard && f.groupNotice->alpha > 0) {
      auto c = f.groupNotice->localToContent(0, 0);
      const double w = f.noticeBoard->width(), h = f.noticeBoard->height();
      // The group's origin is taken as the middle of the board: at x 400 with a width of 200, the
      // box runs from 300 to 500.
      notice = {{"left", c.x - w / 2}, {"top", c.y - h / 2}, {"right", c.x + w / 2}, {"bottom", c.y + h / 2}};
    }
    return nlohmann::json{{"x", f.obj->x},
                          {"notice", notice},
                          {"y", f.obj->y},
                          {"levelFish", f.levelFish()},
                          {"isLeft", f.isLeft},
                          {"protected", f.isProtected()},
                          {"moveSpeed", f.moveSpeed},
                          {"hasBody", f.body != nullptr}};
  });
  d.add("camera", [] {
    auto a = currentPlayArea();
    if (!a) return nlohmann::json(nullptr);
    return nlohmann::json{{"x", a->x}, {"y", a->y}};
  });
  d.add("counts", [] {
    auto a = currentPlayArea();
    if (!a) return nlohmann::json(nullptr);
    int boot = 0;
    // The list can hold empty or already removed entries; only fish still present are counted.
    for (auto& f : a->bootFish)
      if (f && !f->isRemoved()) ++boot;
    int sanvat = 0;
    // Emitters hold their pickups weakly, so one that has been destroyed fails to lock and is
    // skipped. The reward emitter is counted with the same rule.
    auto countPickups = [&](const std::shared_ptr<SanvatEmitter>& e) {
      if (!e) return;
      for (auto& w : e->obj)
        if (auto p = w.lock(); p && !p->isRemoved()) ++sanvat;
    };
    for (auto& e : a->Sanvat) countPickups(e);
    countPickups(a->upReward);
    int sharks = 0, angels = 0;
    for (auto& l : a->FishLarge) {
      if (!l || l->isRemoved()) continue;
      if (l->largeType == "shark") ++sharks;
      if (l->largeType == "tienca") ++angels;
    }
    return nlohmann::json{{"bootFish", boot},
                          {"sharks", sharks},
                          {"angels", angels},
                          {"sanvat", sanvat},
                          {"bonusAngel", a->bonusAngel != nullptr},
                          {"bodies", bodies().count()}};
  });
  d.add("hud", [] { return classControl::dump(); });
  // The saved progress as the file holds it (null when there is none or it does not decode).
  d.add("saved", [] {
    auto text = rt().files().read(config().filename);
    if (!text) return nlohmann::json(nullptr);
    // Text that does not parse comes back as a discarded value, which is turned into null below.
    auto j = engine::parseJson(*text);
    return j.is_discarded() ? nlohmann::json(nullptr) : j;
  });
}

}  // namespace game
