// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pickups (`Sanvat`): stars and extra lives that rise through the water for the player
// to eat, released by emitters at random paces (sanvat_emitter.h).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/timer.h"
#include "engine/display/image.h"
#include "game/play/level_data.h"
#include "game/play/play_kit.h"
#include "game/play/play_rules.h"

namespace game {

// A star or an extra life.
class Pickup : public engine::Image {
 public:
  std::string type = "sanvat";
  std::string name;  // "star" or "1up"
  int groupIndex = 1;
  int score = 0;
  double percent = 0;
  double velocity = 0;
  std::shared_ptr<Body> body;

  void play();          // start rising
  void stop();          // stop rising
  void removePickup();  // off the screen, body gone
  bool isRising() const { return tick_.isSet(); }
  ~Pickup() override;

 private:
  ListenerSlot tick_;
};

namespace classSanvat {

// One pickup of the entry, rising at once. Null when the entry is not "star" or "1up".
std::shared_ptr<Pickup> newObject(const levelData::LevelActor& record, const std::shared_ptr<PlayArea>& area);

}  // namespace classSanvat
}  // namespace game
