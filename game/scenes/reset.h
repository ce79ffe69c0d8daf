// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "scripts.reset": restarts the current level by passing straight through to the level
// loading scene, since a scene cannot be entered from itself.
#include <nlohmann/json.hpp>

#include "engine/scene/scene.h"
#include "game/support/scene_clock.h"

namespace game {

class ResetScene : public engine::Scene, public ClockOwner {
 public:
  void create(const nlohmann::json& params) override;
  void didShow(const nlohmann::json& params) override;
  void willHide() override;
  bool backPressed() override;
  SceneClock& clock() override { return clock_; }

 private:
  SceneClock clock_;  // the step on to the level loading
};

}  // namespace game
