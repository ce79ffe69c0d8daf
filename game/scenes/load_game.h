// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "scripts.loadgame": the level's background with a loading percentage while the in-game
// sounds and the level's music load in batches, then the level.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/scene.h"
#include "game/support/bmf_font.h"
#include "game/support/scene_clock.h"

namespace game {

// The batching of a loading scene: n batches (4 to 7) over N sounds.
struct LoadBatches {
  int n = 4;
  int perBatch = 1;  // p: the smallest whole number not below N / n
  int step = 25;     // s: the largest whole number not above 100 / n
  // The sounds (0-based, half-open) batch b (from 1) loads.
  std::pair<int, int> batch(int b, int N) const;
  static LoadBatches make(int n, int N);
};

class LoadGameScene : public engine::Scene, public ClockOwner {
 public:
  void create(const nlohmann::json& params) override;
  void didShow(const nlohmann::json& params) override;
  void willHide() override;
  bool backPressed() override { return true; }  // back is ignored while a level loads
  SceneClock& clock() override { return clock_; }

  // One tick of the percentage counter (public for tests).
  void tick(int c);

  std::shared_ptr<libBmf::EmbossedText> text;
  LoadBatches batches;

 private:
  SceneClock clock_;  // the loading steps, cancelled as the scene hides
};

}  // namespace game
