// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/bomb.h"

#include <memory>

#include "engine/core/runtime.h"
#include "game/state/global.h"
#include "game/state/progress.h"
#include "game/support/audio_channels.h"
#include "game/play/my_fish.h"

namespace game {

using engine::rt;

// Handles a falling bomb and the player's death by shrinking, which the angel's touch uses too. A
// bomb falls each frame until it meets the bottom line or floorY and is removed, or touches the
// player. A hit stops the player, then 10 ms later explode() plays the blast; at its end bomb and
// player shrink together, and the player's lose() comes when that shrink completes. hasHit marks
// the touch, isConllision the start of the blast.
void shrinkPlayer(const std::shared_ptr<MyFish>& me, double ms, const std::weak_ptr<PlayArea>& area) {
  if (!me || !me->obj) return;
  std::weak_ptr<MyFish> wm = me;
  me->tweenEat.set(
      rt().tweens().to(me->obj, {.xScale = 0.01, .yScale = 0.01, .alpha = 0.0}, {.time = ms, .onComplete = [wm] {
                                                                                   auto m = wm.lock();
                                                                                   if (!m) return;
                                                                                   m->lose();
                                                                                 }}));
  keepInLevel(area, me->tweenEat.get());
}

void Bomb::startFalling() {
  if (fallTick_.isSet()) return;
  std::weak_ptr<Bomb> w = std::static_pointer_cast<Bomb>(shared_from_this());
  listenEnterFrame(fallTick_, [w] {
    auto s = w.lock();
    if (!s) return;
    s->fall.step(*s);
    // After a hit the bomb must outlive the floor, because its blast is what leads to the player's
    // lose().
    if (s->y > s->floorY && !s->hasHit) s->removeBomb();
  });
}

void Bomb::stopFalling() { fallTick_.remove(); }

Bomb::~Bomb() {
  if (body) bodies().remove(body);
}

// Resetting body keeps the destructor from removing it again, and makes onCollision() return
// early.
void Bomb::removeBomb() {
  stopFalling();
  if (body) bodies().remove(body);
  body.reset();
  removeSelf();
}

void Bomb::onCollision(BodyCollision& e) {
  if (e.phase != engine::ContactPhase::Began || !e.other || !e.other->alive || !body) return;
  auto& ot = *e.other->tags;
  if (ot.name == "linebottom") {
    // A bomb that has hit the player explodes where it is, even at the bottom.
    if (!hasHit) removeBomb();
    return;
  }
  // One bomb hits once, and only a fish of its own group.
  if (hasHit || isConllision || ot.type != "fish" || ot.groupIndex != groupIndex) return;
  if (e.other->pieceId(e.otherElement) != "2") return;
  auto me = std::dynamic_pointer_cast<MyFish>(e.other->owner.lock());
  // A player already dying from another bomb or an angel is left alone, so one death isn't counted
  // twice.
  if (!me || me->isProtected() || me->hasEat()) return;
  hasHit = true;
  playAudio("no", classControl::kChannelHit, 0);
  me->tags->hasEat = true;
  me->stop();
  std::weak_ptr<Bomb> wb = std::static_pointer_cast<Bomb>(shared_from_this());
  std::weak_ptr<MyFish> wm = me;
  keepInLevel(area, rt().timers().performWithDelay(10, [wb, wm](int) {
    auto b = wb.lock();
    // If the bomb is gone by now, or already exploding, no second blast starts.
    if (!b || b->isConllision) return;
    b->explode(wm);
  }));
}

void Bomb::explode(std::weak_ptr<MyFish> player) {
  isConllision = true;
  if (!obj) return;
  obj->stop();
  obj->setSpeed(1);
  keepInLevel(area, obj);  // a pause holds the blast, and the death it leads to
  std::weak_ptr<Bomb> wb = std::static_pointer_cast<Bomb>(shared_from_this());
  obj->play({.frame = {2, 3, 4, 5, 6}, .loop = 1, .onComplete = [wb, player] {
               auto b = wb.lock();
               if (!b) return;
               // Holds the last blast frame while the bomb shrinks away.
               if (b->obj) b->obj->stopAtFrame(6);
               keepInLevel(b->area, rt().tweens().to(b, {.xScale = 0.1, .yScale = 0.1, .alpha = 0.0},
                                                     {.time = 100, .onComplete = [wb] {
                                                        if (auto bb = wb.lock()) bb->removeBomb();
                                                      }}));
               // If the player is gone by then, lock() gives null and shrinkPlayer() does nothing.
               shrinkPlayer(player.lock(), 100, b->area);
             }});
}

}  // namespace game
