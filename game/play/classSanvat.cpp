/*
 * Releases stars, extra lives and air bubbles that rise through the water. An emitter made from a
 * level record ticks once a frame, asks its counter whether a release is due and inserts a new
 * pickup into itself; the pickup then rises on its own frame listener until it is removed, for
 * instance on touching the "linetop" body. play() and stop() on the emitter also reach the pickups
 * still alive, so pausing freezes both. Bubbles need no body: a tween lifts them and removes them.
 */
#include "game/play/classSanvat.h"

#include "engine/core/runtime.h"
#include "game/state/global.h"

namespace game {

using engine::rt;

// ---------------------------------------------------------------------------------------
// Pickup

Pickup::~Pickup() {
  if (tick_) rt().removeEnterFrame(tick_);
}

void Pickup::play() {
  // The listener id doubles as the running flag, so repeated calls do not make the pickup rise
  // twice as fast.
  if (tick_) return;
  std::weak_ptr<Pickup> weak = std::static_pointer_cast<Pickup>(shared_from_this());
  tick_ = rt().addEnterFrame([weak] {
    // Velocity is scaled to points per tick: a velocity of 10 lifts the pickup by 3 points each
    // frame.
    if (auto p = weak.lock()) p->y -= p->velocity * 0.3;
  });
}

void Pickup::stop() {
  if (tick_) rt().removeEnterFrame(tick_);
  tick_ = 0;
}

void Pickup::removePickup() {
  // The order matters: movement ends first, then the body leaves the physics world, then the
  // picture goes. The body pointer is cleared because SanvatEmitter::play() takes a pickup without
  // a body as gone and does not start it again.
  stop();
  if (body) bodies().remove(body);
  body.reset();
  removeSelf();
}

namespace classSanvat {

std::shared_ptr<Pickup> newObject(const nlohmann::json& record, const std::shared_ptr<PlayArea>& area) {
  std::string type = str(record, "type");
  if ((type != "star" && type != "1up") || !area) return nullptr;
  auto p = std::make_shared<Pickup>();
  p->load(global().path.image + (type == "star" ? "img_star.png" : "img_1up.png"));
  p->xScale = _dxScale;
  p->yScale = _dyScale;
  p->name = type;
  p->groupIndex = static_cast<int>(num(record, "groupIndex", 1));
  p->score = static_cast<int>(num(record, "score", 0));
  p->percent = num(record, "percent", 0);
  p->velocity = num(record, "velocity", 0);
  // Subtracting the area's offset turns a random screen column into the area's own coordinates, so
  // the pickup appears in view wherever the area is scrolled.
  p->x = rnd(0, _W) - area->x;
  // Starts at the lower edge of a background centred on the screen: with _H = 480 and bgH = 960
  // that is 480 + 240 = 720, less the area's own offset.
  p->y = _H + (area->bgH - _H) / 2 - area->y;

  BodyPiece piece;
  piece.radius = p->width() * _dxScale / 2;
  p->body = bodies().add(p, {piece});
  p->body->owner = p;
  p->body->tags->type = "sanvat";
  p->body->tags->name = type;
  p->body->tags->groupIndex = p->groupIndex;
  // The pickup owns the body and the body owns this callback, so a strong pointer here would form
  // a cycle and neither would be freed.
  std::weak_ptr<Pickup> weak = p;
  p->body->onCollision = [weak](CollisionEvent& e) {
    if (e.phase != "began" || e.other->tags->name != "linetop") return;
    if (auto self = weak.lock()) self->removePickup();
  };
  p->play();
  return p;
}

namespace {
std::shared_ptr<SanvatEmitter> makeEmitter(const nlohmann::json& record, const std::shared_ptr<PlayArea>& area,
                                           bool upReward) {
  std::string type = str(record, "type");
  if (type != "star" && type != "1up") return nullptr;
  auto e = std::make_shared<SanvatEmitter>();
  e->record = record;
  e->area = area;
  e->isUpReward = upReward;
  // Without a "timeRandom" range in the record the pace is built from 1 and 1.
  int t1 = 1, t2 = 1;
  if (auto r = range(record, "timeRandom")) {
    t1 = static_cast<int>(r->first);
    t2 = static_cast<int>(r->second);
  }
  e->pace = rules::pickupPace(t1, t2);
  return e;
}
}  // namespace

std::shared_ptr<SanvatEmitter> createObject(const nlohmann::json& record, const std::shared_ptr<PlayArea>& area) {
  return makeEmitter(record, area, false);
}

std::shared_ptr<SanvatEmitter> createUpReward(const nlohmann::json& record, const std::shared_ptr<PlayArea>& area) {
  return makeEmitter(record, area, true);
}

}  // namespace classSanvat

SanvatEmitter::~SanvatEmitter() {
  if (tick_) rt().removeEnterFrame(tick_);
  if (tmr) tmr->cancel();
}

void SanvatEmitter::play() {
  // Once the counter has finished its loops no listener is added, yet the pickups still in the
  // water and a paused end timer are resumed below.
  if (counter.isLoop && !tick_) {
    std::weak_ptr<SanvatEmitter> weak = std::static_pointer_cast<SanvatEmitter>(shared_from_this());
    tick_ = rt().addEnterFrame([weak] {
      if (auto e = weak.lock()) e->step();
    });
  }
  for (auto& w : obj)
    if (auto p = w.lock(); p && p->body) p->play();
  if (tmr && tmr->isPaused()) tmr->resume();
}

void SanvatEmitter::stop() {
  if (tick_) rt().removeEnterFrame(tick_);
  tick_ = 0;
  for (auto& w : obj)
    if (auto p = w.lock()) p->stop();
  // The end of the bonus phase waits while the level is paused.
  if (tmr && tmr->isActive()) tmr->pause();
}

void SanvatEmitter::step() {
  // A new pace is drawn on every tick, not once per release, so the gap between pickups varies. A
  // missing "loop" entry counts as 0.
  int d = pace.empty() ? 1 : pace[static_cast<size_t>(rnd(0, static_cast<int>(pace.size()) - 1))];
  auto s = counter.step(d, static_cast<int>(num(record, "loop", 0)));
  if (s == rules::PickupCounter::Step::Finished) {
    // Dropping the listener first makes sure this branch runs once, so the end timer is not
    // started again on the next tick.
    if (tick_) rt().removeEnterFrame(tick_);
    tick_ = 0;
    if (isUpReward) {
      // The last extra life gets three seconds before isViaScene is set. The timer is kept in tmr
      // so that stop() can pause it and the destructor can cancel it.
      tmr = rt().timers().performWithDelay(3000, [](int) { global().isViaScene = true; });
    }
    return;
  }
  if (s == rules::PickupCounter::Step::Release) {
    auto a = area.lock();
    auto p = classSanvat::newObject(record, a);
    if (p) {
      insert(p);
      // The group owns the pickup; this list holds it weakly, so an eaten one simply fails to lock
      // later.
      obj.push_back(p);
    }
  }
  // A win ends the ordinary emitters, while the extra-life emitter goes on because its releases
  // belong to the phase after the win.
  if (!isUpReward && global().isWin) {
    if (tick_) rt().removeEnterFrame(tick_);
    tick_ = 0;
  }
}

// ---------------------------------------------------------------------------------------
// Bubbles

namespace classSanvat {

std::shared_ptr<engine::Image> newBotnuoc(const std::shared_ptr<engine::Group>& parent, const BotnuocParams& p) {
  auto img = engine::Image::create(parent, global().path.image + "img_botnuoc1.png");
  img->x = p.x;
  img->y = p.y;
  img->alpha = p.alphaObj;
  img->xScale = img->yScale = p.scale;
  std::weak_ptr<engine::Image> weak = img;
  // The bubble climbs kc points from its start while fading out, or while turning fully opaque
  // when hide is false.
  rt().tweens().to(img, {.y = p.y - p.kc, .alpha = p.hide ? 0.0 : 1.0},
                   {.time = p.time, .onComplete = [weak] {
                      if (auto i = weak.lock()) i->removeSelf();
                    }});
  return img;
}

std::shared_ptr<BubbleEmitter> createBotnuoc(std::pair<int, int> pace, std::pair<int, int> time,
                                             std::pair<int, int> xr, std::pair<int, int> yr, double riseMax) {
  auto e = std::make_shared<BubbleEmitter>();
  e->pace = rules::bubblePace(pace.first, pace.second);
  e->t1 = time.first;
  e->t2 = time.second;
  e->x1 = xr.first;
  e->x2 = xr.second;
  e->y1 = yr.first;
  e->y2 = yr.second;
  e->riseMax = riseMax;
  return e;
}

}  // namespace classSanvat

BubbleEmitter::~BubbleEmitter() {
  if (tick_) rt().removeEnterFrame(tick_);
}

void BubbleEmitter::run() {
  // With no paces there is nothing for step() to index, so the emitter stays idle.
  if (tick_ || pace.empty()) return;
  std::weak_ptr<BubbleEmitter> weak = std::static_pointer_cast<BubbleEmitter>(shared_from_this());
  tick_ = rt().addEnterFrame([weak] {
    if (auto e = weak.lock()) e->step();
  });
}

void BubbleEmitter::stop() {
  if (tick_) rt().removeEnterFrame(tick_);
  tick_ = 0;
}

void BubbleEmitter::step() {
  // The counter is fed a fresh random pace every tick, and the rest of the method runs on the
  // ticks when it reports a bubble due.
  int d = pace[static_cast<size_t>(rnd(0, static_cast<int>(pace.size()) - 1))];
  if (!counter.step(d)) return;
  static const double scales[] = {0.3, 0.35, 0.4, 0.45, 0.5};
  static const double alphas[] = {0.7, 0.8, 0.9, 1};
  BotnuocParams p;
  p.scale = scales[rnd(0, 4)];
  p.x = rnd(x1, x2);
  p.y = rnd(y1, y2);
  // The climb is at least 150 points and at most riseMax, cut to a whole number.
  p.kc = rnd(150, static_cast<int>(riseMax));
  p.time = rnd(t1 * 100, t2 * 100);
  p.alphaObj = alphas[rnd(0, 3)];
  p.hide = true;
  bot = classSanvat::newBotnuoc(std::static_pointer_cast<engine::Group>(shared_from_this()), p);
}

}  // namespace game
