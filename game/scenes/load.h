// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "scripts.load": the first scene after start-up. A loading percentage runs while the menu
// sounds load in batches; half-way the saved progress is read (or created) and the volumes
// set; at the end the key map is installed and the ads configuration fetched, and once that
// fetch is done the game goes on to the menu, the key setup, or a level asked for with
// --level.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/scene.h"
#include "game/support/bmf_font.h"
#include "game/scenes/load_game.h"
#include "game/state/scene_ids.h"
#include "game/support/scene_clock.h"

namespace game {

// The sounds of the first loading, in loading order; they stay for the whole run.
const std::vector<std::string>& menuSounds();

class LoadScene : public engine::Scene, public ClockOwner, public std::enable_shared_from_this<LoadScene> {
 public:
  static constexpr double kStartDelayMs = 500;
  static constexpr double kTickMs = 50;
  static constexpr double kChooseDelayMs = 50;

  void create(const nlohmann::json& params) override;
  void didShow(const nlohmann::json& params) override;
  void willHide() override;
  // Back is left alone while the game loads: the scene never marks itself shown.
  bool backPressed() override { return true; }
  SceneClock& clock() override { return clock_; }

  // One tick of the percentage counter, c from 1 to 100 (public for tests).
  void tick(int c);
  // Where the game goes once loading is done: "scripts.menu", "scripts.setupkey" or, for
  // --level, "scripts.loadgame" (installs the default keys where that is the rule).
  static std::string chooseNext();

  std::shared_ptr<libBmf::EmbossedText> text;
  LoadBatches batches;
  int loaded = 0;  // sounds loaded so far

 private:
  SceneClock clock_;  // the loading steps, cancelled as the scene hides
  void halfWay();
  void finish();
};

}  // namespace game
