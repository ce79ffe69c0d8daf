// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "scripts.map": the path of all levels over a sea chart. In choice mode the player picks
// an open level (dot touches, keys, or play); in start mode the level in `level` blinks and
// starts by itself. Either way the level goes to "scripts.loadgame" through `level`.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/events.h"
#include "engine/core/timer.h"
#include "engine/core/types.h"
#include "engine/display/group.h"
#include "engine/display/image.h"
#include "engine/scene/scene.h"
#include "engine/widget/button.h"
#include "game/state/scene_ids.h"
#include "game/support/key_controller.h"
#include "game/support/scene_clock.h"

namespace game {

namespace mapLayout {
// The place of a level's dot on the chart, or nullopt past the places there are.
std::optional<engine::Point> levelPlace(int level);
// The milestone picture (2 to 6) of a milestone level, or nullopt.
std::optional<int> milestonePicture(int level);
// The places of the six fish pictures, picture 1 to 6.
engine::Point picturePlace(int n);
// The levels with an open dot when `level` is the highest open one: 1..level without the
// milestones (and without levels the table does not have).
std::vector<int> openDots(int level);
}  // namespace mapLayout

class MapScene : public engine::Scene, public ClockOwner, public std::enable_shared_from_this<MapScene> {
 public:
  static constexpr double kBlinkMs = 200;
  static constexpr int kBlinkCount = 10;
  static constexpr double kRepeatDelayMs = 200;
  static constexpr double kRepeatMs = 100;

  void create(const nlohmann::json& params) override;
  void willShow(const nlohmann::json& params) override;
  void didShow(const nlohmann::json& params) override;
  void willHide() override;
  void destroy() override;
  bool backPressed() override;
  SceneClock& clock() override { return clock_; }

  bool choiceMode = false;
  bool chosen = false;
  bool dotMode = false;
  int dotIndex = 1;
  std::optional<int> focusedButton;  // 1 back, 2 play
  bool dotsTakeTouches = false;

  std::shared_ptr<engine::Image> chart, mapName, mark;
  std::map<int, std::shared_ptr<engine::Image>> closedDots;
  std::map<int, std::shared_ptr<engine::Group>> openDotObjects;
  std::map<int, std::shared_ptr<engine::Image>> fishColour, fishGrey;  // by picture number
  std::shared_ptr<engine::Button> backButton, playButton;
  std::shared_ptr<engine::DisplayObject> blinking;  // the mark or a milestone picture

  // Milestone pictures coloured for level L: colour up to L, grey after it.
  void colourMilestones(int L);
  // The level in `level` blinks and, two seconds later, starts.
  void chooseAndGo();
  // A dot pressed, by touch or key: "began" and "ended" (the choice).
  void onDot(int level, engine::TouchPhase phase, bool fromKey);
  void onButton(engine::ButtonEvent& e);
  bool onKey(const keyController::Event& e);
  // The open dot one step to the left (-1) or right (+1) of dotIndex; dotIndex when none.
  int dotStep(int dir) const;
  nlohmann::json dump() const;

 private:
  void stepDots(int dir);
  void startRepeat(int dir);
  void stopRepeat();
  void placeCursorOnDot(bool showOnly);
  void placeCursorOnButton(bool showOnly);
  void pressButton(int position, engine::TouchPhase phase);
  void lock();

  SceneClock clock_;  // the timers and tweens of this run, cancelled as it hides
  TimerSlot repeat_;  // a direction key held: the dots step on
  ListenerSlot keyListener_;
  bool keyPress_ = false;
  int highest_ = 1;  // the level in `level` when the scene was built
};

}  // namespace game
