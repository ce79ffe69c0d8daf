// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pickup emitters of a level: each releases the stars or extra lives of one entry of the
// level's `Sanvat` list, one after another at random paces.
#include <memory>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/timer.h"
#include "engine/display/group.h"
#include "game/play/level_data.h"
#include "game/play/pickup.h"
#include "game/play/play_kit.h"
#include "game/play/play_rules.h"
#include "game/support/scene_clock.h"

namespace game {

// A pickup emitter: releases pickups one after another (and the extra lives after a win).
class SanvatEmitter : public engine::Group {
 public:
  levelData::LevelActor record;
  std::weak_ptr<PlayArea> area;
  bool isUpReward = false;
  std::vector<std::weak_ptr<Pickup>> obj;  // released pickups by release number - 1
  rules::PickupCounter counter;
  std::vector<int> pace;
  TimerSlot tmr;  // extra-life emitter: the end of the bonus phase

  void play();
  void stop();
  // The level's pause: the emitter stops releasing and its pickups hold still; the end of
  // the bonus phase waits. Resume plays on.
  void pause() { stop(); }
  void resume() { play(); }
  bool isPlaying() const { return tick_.isSet(); }
  int loop() const { return counter.loop; }
  bool isLoop() const { return counter.isLoop; }
  ~SanvatEmitter() override;

 private:
  void step();
  ListenerSlot tick_;
};

namespace classSanvat {

// The emitter of a level's "star" or "1up" entry (null for other entries).
std::shared_ptr<SanvatEmitter> createObject(const levelData::LevelActor& record, const std::shared_ptr<PlayArea>& area);
// The extra-life emitter of the bonus phase.
std::shared_ptr<SanvatEmitter> createUpReward(const levelData::LevelActor& record,
                                              const std::shared_ptr<PlayArea>& area);

}  // namespace classSanvat
}  // namespace game
