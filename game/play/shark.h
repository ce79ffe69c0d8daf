// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The shark: the large hazard that crosses the level from side to side at intervals. A
// warning sign blinks at the screen edge where it will come in, at the height it will
// cross; then it sweeps over the whole swim width and eats every small fish its mouth
// touches, the player at any size unless protected.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/display/image.h"
#include "game/support/anim.h"
#include "game/play/fish_table.h"
#include "game/play/level_data.h"
#include "game/play/play_kit.h"
#include "game/support/scene_clock.h"

namespace game {

class Shark : public LargeFish {
 public:
  // Null (with the two log lines) when typeFish, timeRandom, velocity or loop is missing, or
  // the type is not in the catalogue.
  static std::shared_ptr<Shark> create(const levelData::LevelActor& record, const std::shared_ptr<PlayArea>& area);

  levelData::LevelActor entry;  // the FishLarge entry it was made from

  enum class State { Built, Waiting, Warning, Crossing, Finished, Leaving, Stopped };

  // The group stays at the play area's origin; the body and the sign move in its units.
  // isLeft: resting at the left bound, or heading left during a crossing.
  std::shared_ptr<engine::Image> warning;
  int loop = 0;          // crossings so far
  TimerSlot tmr;         // the wait before a crossing, then the warning
  TimerSlot warningTmr;  // the sign's blink
  TweenSlot tween;       // the crossing
  State state = State::Built;
  double targetX = 0;  // where the crossing ends, in play-area units

  void run() override;
  void stop() override;
  void pause() override;
  void resume() override;
  void removeFish() override;
  void swimOut();
  // Announces and starts the next crossing (the shark's timer calls it).
  void cross();
  void onCollision(BodyCollision& e) override;

  double sharkW() const;
  double sharkH() const;
  // The record's `velocity` read as the level files mean it: a crossing moves crossSpeed()
  // points every 100 ms; the swim off as the level ends takes leaveMs() milliseconds
  // (velocity tenths of a second), however far it is.
  double crossSpeed() const;
  double leaveMs() const;
  // The bounds in screen units: where the shark rests between crossings.
  double leftBound() const;
  double rightBound() const;
  int recordLoop() const;
  bool isFollowing() const { return follow_.isSet(); }
  bool isPaused() const { return paused_; }

  ~Shark() override;

 private:
  void playSwim();
  void stopFollow();
  void placeSign();
  void waitThenCross();
  std::weak_ptr<PlayArea> area_;
  ListenerSlot follow_;
  bool paused_ = false;
};

namespace classShark {
std::shared_ptr<Shark> create(const levelData::LevelActor& record, const std::shared_ptr<PlayArea>& area);
}  // namespace classShark

// Hands the level its makers for sharks and angel fish and adds the dump field `large`.
// Safe to call more than once.
void installLargeFish();

// The play area the makers last built large fish for; null once it is gone.
std::shared_ptr<PlayArea> largeFishArea();

// What the dump field `large` holds: counts (sharks, angels, bonusAngel, bombs, stars) and
// each large fish's state, of the level being played; null outside a level.
nlohmann::json dumpLarge(const std::shared_ptr<PlayArea>& area);

}  // namespace game
