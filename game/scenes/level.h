// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "scripts.level": builds a level from its definition, opens it with READY, runs its actors,
// pauses under a popup, routes the back key, and tears everything down when left.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/group.h"
#include "engine/display/shapes.h"
#include "engine/scene/scene.h"
#include "game/play/play_kit.h"
#include "game/support/scene_clock.h"

namespace game {

class LevelScene : public engine::Scene, public ClockOwner, public std::enable_shared_from_this<LevelScene> {
 public:
  void create(const nlohmann::json& params) override;
  void willShow(const nlohmann::json& params) override;
  void didShow(const nlohmann::json& params) override;
  void willHide() override;
  void didHide() override;
  void overlayBegan(const std::string& overlayId, const nlohmann::json& params) override;
  void overlayEnded(const std::string& overlayId) override;
  bool backPressed() override;
  // The level's clock, shared with its play area and the HUD: it pauses with the level and
  // is cancelled as the level ends.
  SceneClock& clock() override { return *clock_; }

  void runActors();
  void stopActors();
  void removeActors();
  void pauseLevel();
  void resumeLevel();
  // The start of every tick: a resume asked for during the last one takes effect, and a
  // tick of the level's world is counted for the run's record.
  void beginTick();

  std::shared_ptr<engine::Group> root;
  std::shared_ptr<PlayArea> groupGame;
  std::shared_ptr<engine::Line> lineTop, lineBottom;
  std::shared_ptr<engine::Rect> bgmodal;

 private:
  std::shared_ptr<SceneClock> clock_ = std::make_shared<SceneClock>();
  TimerSlot songdanh_, botnuoc_;  // the waves and the bubbles, replayed every 5 s and 8 s
  // The pause popup coming back after another closed: popups run while the level's clock is
  // paused, so this wait is kept apart from it.
  TimerSlot reopenPause_;
  // The world (bodies, actors, the level's clock and HUD) stops at once but starts again
  // only at the next tick's start, so every tick of play is whole: a replay without the
  // pause runs the same steps.
  void pauseWorld();
  void resumeWorld();
  bool worldPaused_ = false, resumePending_ = false, runOver_ = false;
  int pausedLives_ = 0, pausedScore_ = 0;  // as the world stopped
  void build(const levelData::Level& level);
  std::shared_ptr<Body> lineBody(const std::shared_ptr<engine::Line>& line, const std::string& name);
};

// The play area of the level being played (null outside a level): for dumps and tools.
std::shared_ptr<PlayArea> currentPlayArea();
// A level's large pictures (its backgrounds, every fish it names, the bar), to decode ahead
// while its loading screen runs.
std::vector<std::string> levelPictures(const levelData::Level& level);

// One-time setup of the level module: the physics world started, gravity (0, 8), paused,
// and scenes purged on every change.
void setupLevelModule();

}  // namespace game
