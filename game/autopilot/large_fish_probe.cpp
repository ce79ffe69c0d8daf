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

// Bombs and dropped stars gain this much downward speed every tick (points a tick): they fall
// under the level's gravity, faster and faster, as anyone watching them sees.
constexpr double kFallPerTick = 8.0 * 0.8 / 30;

// What the autopilot should know: a warned or crossing shark makes its whole row ahead
// dangerous, up to the far side of the level; a hazard angel's body is a threat as it
// moves, and so is every bomb as it falls; stars dropped by angels are pickups that fall.
void probeLargeFish(World& w) {
  auto area = largeFishArea();
  if (!area || !area->isOnStage()) return;
  std::vector<std::shared_ptr<LargeFish>> all = area->FishLarge;
  if (area->bonusAngel) all.push_back(area->bonusAngel);
  const double far = 400;  // beyond the background's edges, where large fish wait
  const engine::Bounds level = w.background ? *w.background : w.screen;
  for (auto& lf : all) {
    if (!lf) continue;
    std::erase_if(w.things, [&](const Thing& t) { return t.key == lf.get(); });
    if (auto s = std::dynamic_pointer_cast<Shark>(lf)) {
      if (!s->obj || (s->state != Shark::State::Warning && s->state != Shark::State::Crossing)) continue;
      auto c = inArea(*s->obj, s->obj->x, s->obj->y, *area);
      const double half = s->sharkW() / 2, h = s->sharkH();
      // The row from the shark's mouth to the far side, standing still: it sweeps all of it.
      const double x0 = s->isLeft ? level.xMin - far : c.x - half;
      const double x1 = s->isLeft ? c.x + half : level.xMax + far;
      if (x1 > x0) {
        Thing lane;
        lane.kind = Thing::Kind::Threat;
        lane.what = "shark row";
        lane.x = (x0 + x1) / 2;
        lane.y = c.y;
        lane.w = x1 - x0;
        lane.h = h;
        lane.danger = 30;
        lane.velocity = engine::Point{0, 0};
        w.things.push_back(lane);
      }
      Thing body;
      body.kind = Thing::Kind::Threat;
      body.what = "shark";
      body.x = c.x;
      body.y = c.y;
      body.w = s->sharkW();
      body.h = h;
      body.danger = 30;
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
      t.what = "angel";
      t.x = c.x;
      t.y = c.y;
      t.w = a->angelW();
      t.h = a->angelH();
      t.danger = 30;
      t.key = a.get();
      w.things.push_back(t);
    }
    const double fall = kFallPerTick * kThinkEvery * kThinkEvery;
    for (auto& wb : a->bombs) {
      auto b = wb.lock();
      if (!b || b->isRemoved() || b->hasHit) continue;
      auto c = inArea(*b, b->x, b->y, *area);
      Thing t;
      t.kind = Thing::Kind::Threat;
      t.what = "bomb";
      t.x = c.x;
      t.y = c.y;
      t.w = t.h = 64;
      t.danger = 25;
      t.velocity = engine::Point{0, b->fall.vy / 30 * kThinkEvery};
      t.fall = b->fall.gravityScale / 0.8 * fall;
      t.key = b.get();
      w.things.push_back(t);
    }
    for (auto& ws : a->stars) {
      auto s = ws.lock();
      if (!s || s->isRemoved() || !s->body || !s->body->alive) continue;
      auto c = inArea(*s, s->x, s->y, *area);
      Thing t;
      t.kind = Thing::Kind::Pickup;
      t.what = "star";
      t.x = c.x;
      t.y = c.y;
      t.w = s->width();
      t.h = s->height();
      t.value = std::max(1.0, s->percent);
      t.velocity = engine::Point{0, s->fall.vy / 30 * kThinkEvery};
      t.fall = s->fall.gravityScale / 0.8 * fall;
      t.key = s.get();
      w.things.push_back(t);
    }
  }
}

}  // namespace game::autopilot
