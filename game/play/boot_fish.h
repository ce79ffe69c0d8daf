// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// School fish: the prey, and at larger sizes the predators, of a level. Each wanders in
// diagonal stretches, flees from a player that can eat it, chases one it can eat, eats any
// smaller fish of its layer and swims away once the level is won.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/display/group.h"
#include "game/play/swim_fish.h"

namespace game {

class BootFish : public SwimFish {
 public:
  levelData::LevelBootFish dataFish;  // the BootFish entry it was made from

  // Null (with the two log lines) when a required key is missing or the type is unknown.
  static std::shared_ptr<BootFish> create(const levelData::LevelBootFish& record, const std::shared_ptr<PlayArea>& area,
                                          bool enterFromOutside = true, bool startProtected = false,
                                          bool canEat = true);

  bool isInArea = false;
  TweenSlot tween;  // the running move
  TimerSlot timer;  // the facing fix of a move
  TimerSlot tmr;    // the wander timer

  int id = 0;
  int pointPx = 0, pointPy = 0;  // next wander offset
  int pointCenterX = 0, pointCenterY = 0;
  std::optional<double> pointX, pointY;
  double pointVector = 0, pointAngle = 0;
  double speed = 5;
  // The roaming box in screen coordinates.
  double left = 0, right = 0, top = 0, bottom = 0;

  void run();
  void stop();
  void pause();
  void resume();
  void removeFish();
  void swimOut();
  void newHeading();
  void scheduleWander(bool first);
  void face(std::optional<double> h);
  void moveTo(double tx, double ty, double spd, std::function<void()> then);
  void step();  // the per-tick step
  void onCollision(BodyCollision& e) override;
  bool isStepping() const { return subscribed_; }
  ~BootFish() override;

 private:
  void subscribe();
  void unsubscribe();
  std::weak_ptr<PlayArea> area_;
  bool startProtected_ = false, canEat_ = true;
  ListenerSlot tick_;
  bool subscribed_ = false;
  double distanceRun_ = 0, distanceChase_ = 0;  // from the record, read every tick
  bool rememberTick_ = false;
};

namespace classBootFish {
std::shared_ptr<BootFish> create(const levelData::LevelBootFish& record, const std::shared_ptr<PlayArea>& area,
                                 bool enterFromOutside = true, bool startProtected = false, bool canEat = true);
// A replacement for an eaten fish: same record, same id and place in the area's list,
// inserted into `parent` and run. Null when the record is refused.
std::shared_ptr<BootFish> replace(const levelData::LevelBootFish& record, const std::shared_ptr<PlayArea>& area, int id,
                                  const std::shared_ptr<engine::Group>& parent);
// The bite of a school fish or a shark: the eating sound when the prey is the player's fish
// (channel 2, by its size), and the stopped prey (one of the two) shrinking into the mouth,
// `target` in the prey group's own units, over 80 ms; then finishPrey, then `after`.
void eatSound(const std::shared_ptr<MyFish>& preyMe);
void shrinkPrey(const std::shared_ptr<BootFish>& preyBoot, const std::shared_ptr<MyFish>& preyMe, engine::Point target,
                const std::weak_ptr<PlayArea>& area, std::function<void()> after);
// The end of a bite by a school fish or a shark, once the prey has shrunk into its mouth:
// an eaten school fish is removed and replaced, an eaten player loses a life or the game.
void finishPrey(const std::weak_ptr<BootFish>& prey, const std::weak_ptr<MyFish>& player,
                const std::weak_ptr<PlayArea>& area);
}  // namespace classBootFish

}  // namespace game
