// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stars an angel fish drops.
#include "engine/core/events.h"
#include "game/play/faller.h"
#include "game/play/pickup.h"

namespace game {

// A star an angel dropped: eaten like any pickup, gone at the bottom line.
class AngelStar : public Pickup {
 public:
  Faller fall;
  double floorY = 1e9;  // below this it is gone, even where no bottom line reaches
  void startFalling();
  void stopFalling();
  // At the bottom: out of play at once, off the screen a moment later, so that a bite
  // already closing on it still ends.
  void sink();
  bool isFalling() const { return fallTick_.isSet(); }
  ~AngelStar() override;

 private:
  ListenerSlot fallTick_;
};

}  // namespace game
