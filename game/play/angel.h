// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The angel fish: a large fish that crosses the level at a fixed height and drops food as it
// goes, stars to eat or bombs that cost a life. A holy angel is harmless; any other is a
// hazard that also kills the player it touches. The bonus angel only swims in after the win
// and ends the bonus phase with its last pass.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "game/support/anim.h"
#include "game/play/fish_table.h"
#include "game/play/angel_star.h"
#include "game/play/bomb.h"
#include "game/play/pickup.h"
#include "game/play/play_kit.h"
#include "game/support/scene_clock.h"

namespace game {

// A large fish that passes at one height and drops stars or bombs.
class Angel : public LargeFish {
 public:
  // bonus: the angel of the level's Sanvat list, run by the player's win.
  static std::shared_ptr<Angel> create(const levelData::LevelActor& record, const std::shared_ptr<PlayArea>& area,
                                       bool bonus = false);

  levelData::LevelActor entry;  // the FishLarge or Sanvat entry it was made from

  enum class State { Built, Waiting, Passing, Finished, Leaving, Stopped };

  // The group stays at the play area's origin; the body and the drops move in its units.
  // isLeft: resting at the left bound, or heading left during a pass.
  int loop = 0;  // passes so far
  TimerSlot tmr;
  TweenSlot tween;
  State state = State::Built;
  double dropMark = 0;
  int dropped = 0;  // drops so far
  std::vector<std::weak_ptr<AngelStar>> stars;
  std::vector<std::weak_ptr<Bomb>> bombs;

  void run() override;
  void stop() override;
  void pause() override;
  void resume() override;
  void removeFish() override;
  void swimOut();
  void pass(double speed);  // points every 100 ms
  void drop();
  void onCollision(BodyCollision& e) override;

  bool isBonus() const { return bonus_; }
  std::optional<bool> isHoly() const;
  bool isHazard() const { return isHoly() != true; }
  double passY() const;         // on the screen
  double distanceDrop() const;  // 160 when the record has none
  // The record's `velocity` (else the catalogue's), read as a shark's is: a pass moves
  // crossSpeed() points every 100 ms; the swim off takes leaveMs() milliseconds.
  double crossSpeed() const;
  double leaveMs() const;
  double angelW() const;
  double angelH() const;
  double leftBound() const;  // screen units
  double rightBound() const;
  int recordLoop() const;
  bool isDropping() const { return dropTick_.isSet(); }
  bool isPaused() const { return paused_; }
  int liveBombs() const;
  int liveStars() const;

  ~Angel() override;

 private:
  void playSwim();
  void startDropping();
  void stopDropping();
  void dropStep();
  std::weak_ptr<PlayArea> area_;
  bool bonus_ = false, paused_ = false, dropRemembered_ = false;
  ListenerSlot dropTick_;
};

namespace classAngel {
std::shared_ptr<Angel> create(const levelData::LevelActor& record, const std::shared_ptr<PlayArea>& area,
                              bool bonus = false);
}  // namespace classAngel

}  // namespace game
