// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/swim_fish.h"

namespace game {

// Switches a catalogue fish between looping swim frames and a one-shot turn that ends by calling
// playSwim again; both do nothing until obj is set.
void SwimFish::playSwim() {
  if (!obj) return;
  obj->stop();
  obj->setSpeed(row->speedFrameSwim);
  obj->play({.frame = row->frameSwim, .loop = -1});
}

void SwimFish::turn(bool faceLeft) {
  if (!obj) return;
  isLeft = faceLeft;
  isSlew = true;
  obj->stop();
  const auto& slew = row->frameSlew ? *row->frameSlew : row->frameSwim;
  obj->setSpeed(static_cast<double>(slew.size()) / 10.0);
  if (body) bodies().setPieces(body, fishPieces(physicName, isLeft ? size.x : -size.x, size.y));
  std::weak_ptr<SwimFish> w = std::static_pointer_cast<SwimFish>(shared_from_this());
  // The callback holds the fish weakly, so a fish released in the middle of a turn is not kept
  // alive by its animation.
  obj->play({.frame = slew, .loop = 1, .onComplete = [w] {
               auto f = w.lock();
               if (!f || !f->obj) return;
               f->obj->xScale = f->isLeft ? f->size.x : -f->size.x;
               f->isSlew = false;
               f->playSwim();
             }});
}

}  // namespace game
