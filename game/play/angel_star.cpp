// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/angel_star.h"

#include <memory>

#include "engine/core/runtime.h"

namespace game {

using engine::rt;

// Lowers a dropped star frame by frame until it passes floorY or the drop's collision handler
// calls sink(), which ends the fall and removes the star 200 ms later.
void AngelStar::startFalling() {
  if (fallTick_.isSet()) return;
  std::weak_ptr<AngelStar> w = std::static_pointer_cast<AngelStar>(shared_from_this());
  listenEnterFrame(fallTick_, [w] {
    auto s = w.lock();
    if (!s) return;
    s->fall.step(*s);
    if (s->y > s->floorY) s->sink();
  });
}

void AngelStar::stopFalling() { fallTick_.remove(); }

void AngelStar::sink() {
  stopFalling();
  // Only the type changes; the body itself stays until the removal.
  if (body) body->tags->type = "gone";  // no new bite takes it
  std::weak_ptr<AngelStar> w = std::static_pointer_cast<AngelStar>(shared_from_this());
  rt().timers().performWithDelay(200, [w](int) {
    if (auto s = w.lock()) s->removePickup();
  });
}

AngelStar::~AngelStar() = default;

}  // namespace game
