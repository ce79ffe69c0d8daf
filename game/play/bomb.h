// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bombs a hazard angel fish drops.
#include <memory>

#include "engine/core/events.h"
#include "engine/display/group.h"
#include "game/play/faller.h"
#include "game/play/play_kit.h"
#include "game/support/anim.h"

namespace game {

class MyFish;

// A bomb: grows in, falls, and on the player's body piece explodes and costs a life.
class Bomb : public engine::Group {
 public:
  std::shared_ptr<libMovie::Anim> obj;
  std::shared_ptr<Body> body;
  int groupIndex = 1;
  double floorY = 1e9;           // below this it is gone, even where no bottom line reaches
  bool isConllision = false;     // exploded
  bool hasHit = false;           // touched the player: it explodes whatever happens next
  std::weak_ptr<PlayArea> area;  // the level it falls in: its waits are the level's
  Faller fall;

  void startFalling();
  void stopFalling();
  void onCollision(BodyCollision& e);
  void removeBomb();
  ~Bomb() override;

 private:
  void explode(std::weak_ptr<MyFish> player);
  ListenerSlot fallTick_;
};

// The player is hit (a bomb, a hazard angel): it shrinks where it is, then loses a life or
// the game. The shrink is a tween of the area's level.
void shrinkPlayer(const std::shared_ptr<MyFish>& me, double ms, const std::weak_ptr<PlayArea>& area);

}  // namespace game
