// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/pickup.h"

#include "engine/core/runtime.h"
#include "game/play/run_input.h"
#include "game/state/display_scale.h"
#include "game/state/game_config.h"
#include "game/support/lib_function.h"

namespace game {

using engine::rt;

// ---------------------------------------------------------------------------------------
// Pickup

Pickup::~Pickup() = default;

void Pickup::play() {
  // A second call while rising adds no second listener, which would double the speed; after stop
  // the slot is empty and play starts the rise again.
  if (tick_.isSet()) return;
  std::weak_ptr<Pickup> weak = std::static_pointer_cast<Pickup>(shared_from_this());
  listenEnterFrame(tick_, [weak] {
    // Moves 0.3 of velocity per frame: a velocity of 10 rises 3 points.
    if (auto p = weak.lock()) p->y -= p->velocity * 0.3;
  });
}

void Pickup::stop() { tick_.remove(); }

void Pickup::removePickup() {
  stop();
  // Removing the body also clears its handler, so reports already queued for it in this step are
  // skipped.
  if (body) bodies().remove(body);
  body.reset();
  removeSelf();
}

namespace classSanvat {

// The pickup is not inserted into a group here; the caller must do that, as a body off stage meets
// nothing.
std::shared_ptr<Pickup> newObject(const levelData::LevelActor& record, const std::shared_ptr<PlayArea>& area) {
  const std::string& type = record.type;
  if ((type != "star" && type != "1up") || !area) return nullptr;
  auto p = std::make_shared<Pickup>();
  p->load(config().path.image + (type == "star" ? "img_star.png" : "img_1up.png"));
  libFunction::keepScaled(p);
  p->name = type;
  p->groupIndex = record.groupIndex;
  p->score = record.score.value_or(0);
  p->percent = record.percent.value_or(0);
  p->velocity = record.velocity.value_or(0);
  p->x = rnd(0, kScreenW) - area->x;
  // Subtracting the camera offset fixes the start on the canvas: screen height 480, bgH 800 and
  // area y -100 give 740, shown at 640, below the screen.
  p->y = kScreenH + (area->bgH - kScreenH) / 2 - area->y;

  BodyPiece piece;
  piece.radius = p->width() * runInput::playScaleX() / 2;
  p->body = bodies().add(p, {piece});
  p->body->owner = p;
  p->body->tags->type = "sanvat";
  p->body->tags->name = type;
  p->body->tags->groupIndex = p->groupIndex;
  std::weak_ptr<Pickup> weak = p;
  p->body->onCollision = [weak](BodyCollision& e) {
    if (e.phase != engine::ContactPhase::Began || e.other->tags->name != "linetop") return;
    if (auto self = weak.lock()) self->removePickup();
  };
  p->play();
  return p;
}

}  // namespace classSanvat

}  // namespace game
