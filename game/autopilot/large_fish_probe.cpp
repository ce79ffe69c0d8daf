// SPDX-License-Identifier: GPL-3.0-or-later
// The autopilot's view of the large fish: sharks, hazard angels, their bombs and the stars
// they drop, which the display-tree walk of collectWorld does not tell apart.
#include <algorithm>
#include <memory>
#include <vector>

#include "game/autopilot/autopilot.h"
#include "game/play/angel.h"
#include "game/play/shark.h"
#include "game/play/play_kit.h"

namespace game::autopilot {

namespace {

// Play-area units of a point in an object's parent.
engine::Point inArea(const engine::DisplayObject& o, double x, double y, const PlayArea& area) {
  auto p = o.parent().lock();
  if (!p) return {x, y};
  auto c = p->localToContent(x, y);
  return area.contentToLocal(c.x, c.y);
}

}  // namespace

// What the autopilot should know: a warned or crossing shark makes its whole row ahead
// dangerous; hazards and bombs are threats (a bomb also where it is falling to); stars
// dropped by angels are pickups.
void probeLargeFish(World& w) {
  auto area = largeFishArea();
  if (!area || !area->isOnStage()) return;
  std::vector<std::shared_ptr<LargeFish>> all = area->FishLarge;
  if (area->bonusAngel) all.push_back(area->bonusAngel);
  for (auto& lf : all) {
    if (!lf) continue;
    std::erase_if(w.things, [&](const Thing& t) { return t.key == lf.get(); });
    if (auto s = std::dynamic_pointer_cast<Shark>(lf)) {
      if (!s->obj || (s->state != Shark::State::Warning && s->state != Shark::State::Crossing)) continue;
      auto c = inArea(*s->obj, s->obj->x, s->obj->y, *area);
      auto end = inArea(*s->obj, s->targetX, s->obj->y, *area);
      double half = s->sharkW() / 2, h = s->sharkH();
      double x0 = s->isLeft ? end.x : c.x - half, x1 = s->isLeft ? c.x + half : end.x;
      x0 = std::max(x0, w.screen.xMin - 200);
      x1 = std::min(x1, w.screen.xMax + 200);
      for (double x = x0; x <= x1; x += 50) {
        Thing t;
        t.kind = Thing::Kind::Threat;
        t.x = x;
        t.y = c.y;
        t.w = 50;
        t.h = h;
        t.danger = h * 0.5;
        w.things.push_back(t);
      }
      Thing body;
      body.kind = Thing::Kind::Threat;
      body.x = c.x;
      body.y = c.y;
      body.w = s->sharkW();
      body.h = h;
      body.danger = h * 0.5;
      body.key = s.get();
      w.things.push_back(body);
      continue;
    }
    auto a = std::dynamic_pointer_cast<Angel>(lf);
    if (!a || !a->obj) continue;
    if (a->isHazard() && a->obj->alpha > 0 && a->state == Angel::State::Passing) {
      auto c = inArea(*a->obj, a->obj->x, a->obj->y, *area);
      Thing t;
      t.kind = Thing::Kind::Threat;
      t.x = c.x;
      t.y = c.y;
      t.w = a->angelW();
      t.h = a->angelH();
      t.danger = a->angelH() * 0.3;
      t.key = a.get();
      w.things.push_back(t);
    }
    for (auto& wb : a->bombs) {
      auto b = wb.lock();
      if (!b || b->isRemoved() || b->hasHit) continue;
      auto c = inArea(*b, b->x, b->y, *area);
      for (int k = 0; k < 3; ++k) {
        Thing t;
        t.kind = Thing::Kind::Threat;
        t.x = c.x;
        t.y = c.y + k * (20 + b->fall.vy / 3);
        t.w = t.h = 64;
        t.danger = 40;
        t.key = k == 0 ? b.get() : nullptr;
        w.things.push_back(t);
      }
    }
    for (auto& ws : a->stars) {
      auto s = ws.lock();
      if (!s || s->isRemoved() || !s->body || !s->body->alive) continue;
      auto c = inArea(*s, s->x, s->y, *area);
      Thing t;
      t.kind = Thing::Kind::Pickup;
      t.x = c.x;
      t.y = c.y;
      t.w = s->width();
      t.h = s->height();
      t.value = std::max(1.0, s->percent);
      t.key = s.get();
      w.things.push_back(t);
    }
  }
}

}  // namespace game::autopilot
