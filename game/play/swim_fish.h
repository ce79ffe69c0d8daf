// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the player's fish and the school fish share: a catalogue row shown as a frame
// animation, with a sensor body, that swims and turns the same way.
#include <memory>

#include "engine/core/tween.h"
#include "game/play/play_kit.h"
#include "game/support/scene_clock.h"

namespace game {

class SwimFish : public CatalogueFish {
 public:
  bool isSlew = false;
  TweenSlot tweenEat;  // a predator's shrink

  int levelFish() const { return tags->levelFish; }
  bool hasEat() const { return tags->hasEat; }
  bool isProtected() const { return tags->isProtected; }

  // The displayed size of the body.
  double fishW() const { return obj ? obj->shownWidth(obj->xScale) : 0; }
  double fishH() const { return obj ? obj->shownHeight(obj->yScale) : 0; }
  void playSwim();

 protected:
  // The turning frames once, the outline mirrored at once and the art at the end of the
  // turn (the frames pass through edge-on), then swimming again.
  void turn(bool faceLeft);
};

}  // namespace game
