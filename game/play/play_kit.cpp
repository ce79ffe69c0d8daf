// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/play_kit.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/system/files.h"
#include "game/support/audio_channels.h"
#include "game/play/boot_fish.h"
#include "game/play/level_data.h"
#include "game/play/my_fish.h"
#include "game/play/sanvat_emitter.h"
#include "game/play/shape.h"

namespace game {

using engine::rt;

int rnd(int a, int b) { return rt().random().random(a, b); }

void logIncomplete(std::string_view record, std::string_view lack) {
  engine::log("Thông báo");
  engine::log("Thông tin cung cấp chưa đầy đủ");
  engine::log(std::string(record) + ": " + std::string(lack));
}

// ---------------------------------------------------------------------------------------
// Bodies

namespace {

struct WorldSystem : engine::System {
  void afterTick() override { bodies().step(); }
  void shutdown() override { bodies().onShutdown(); }
};

// Carries a body's engine body. It is never on stage: it stands where the followed object
// shows on the canvas, so every body meets the others in one frame whatever groups hold them.
struct BodyProxy : engine::DisplayObject {
  std::weak_ptr<Body> body;
};

// Mouth on mouth and body on body mean nothing to most actors, so Box2D is told never to pair
// them; a piece without a kind (pickups, bombs, lines) meets everything. The one body-on-body
// rule: a killer by touch meets the player's body. Each has its own category, and both leave
// out plain bodies and their own kind.
constexpr std::uint16_t kMouth = 0x2, kBody = 0x4, kPlayerBody = 0x8, kKillerBody = 0x10;

engine::CollisionFilter filterFor(const std::string& id, int group, Body::Touch touch) {
  engine::CollisionFilter f;
  f.groupIndex = static_cast<std::int16_t>(std::clamp(group, -32768, 32767));
  if (id == "1") {
    f.categoryBits = kMouth;
    f.maskBits = 0xFFFF & ~kMouth;
  } else if (id == "2") {
    switch (touch) {
      case Body::Touch::None:
        f.categoryBits = kBody;
        f.maskBits = 0xFFFF & ~(kBody | kPlayerBody | kKillerBody);
        break;
      case Body::Touch::Player:
        f.categoryBits = kPlayerBody;
        f.maskBits = 0xFFFF & ~(kBody | kPlayerBody);
        break;
      case Body::Touch::Killer:
        f.categoryBits = kKillerBody;
        f.maskBits = 0xFFFF & ~(kBody | kKillerBody);
        break;
    }
  }
  return f;
}

// Whether two pieces may be reported (a shared positive filter group overrides the masks).
bool piecesMeet(const Body& a, int ea, const Body& b, int eb) {
  const std::string ka = a.pieceId(ea);
  if (ka.empty() || ka != b.pieceId(eb)) return true;
  if (ka != "2") return false;
  return (a.touch == Body::Touch::Player && b.touch == Body::Touch::Killer) ||
         (a.touch == Body::Touch::Killer && b.touch == Body::Touch::Player);
}

// A piece's outline at a scale, with points that Box2D could not tell apart merged (a small
// fish's outline scaled down): the engine refuses a polygon with such points.
std::vector<double> welded(const std::vector<double>& flat, double scale) {
  constexpr double kWeld = 0.15;  // points; Box2D merges below 0.075
  std::vector<double> out;
  out.reserve(flat.size());
  for (size_t i = 0; i + 1 < flat.size(); i += 2) {
    double x = flat[i] * scale, y = flat[i + 1] * scale;
    bool near = false;
    for (size_t j = 0; j < out.size() && !near; j += 2)
      near = (out[j] - x) * (out[j] - x) + (out[j + 1] - y) * (out[j + 1] - y) < kWeld * kWeld;
    if (!near) {
      out.push_back(x);
      out.push_back(y);
    }
  }
  return out;
}

// The body behind an engine event's object, while that object still carries it.
std::shared_ptr<Body> carried(const std::shared_ptr<engine::DisplayObject>& o) {
  auto* p = dynamic_cast<BodyProxy*>(o.get());
  if (!p) return nullptr;
  auto b = p->body.lock();
  if (!b || !b->alive || b->proxy != o) return nullptr;
  return b;
}

}  // namespace

BodyWorld& bodies() {
  // The runtime is made first so that it outlives the bodies' proxies.
  rt();
  static BodyWorld w;
  return w;
}

void BodyWorld::reset() {
  clear();
  // Whether the stepping system is in the runtime is the runtime's to say (onShutdown).
  const bool registered = registered_;
  *this = BodyWorld{};
  registered_ = registered;
}

void BodyWorld::ensureStepping() {
  if (registered_) return;
  registered_ = true;
  rt().addSystem(std::make_shared<WorldSystem>());
}

std::shared_ptr<Body> BodyWorld::add(const std::shared_ptr<engine::DisplayObject>& obj, std::vector<BodyPiece> pieces) {
  ensureStepping();
  auto b = std::make_shared<Body>();
  b->obj = obj;
  b->pieces = std::move(pieces);
  b->uid = nextId_++;
  bodies_.push_back(b);
  return b;
}

void BodyWorld::drop(Body& b) {
  if (!b.proxy) return;
  // The contacts it ends are queued by the engine; hear() finds no body behind them.
  auto proxy = std::move(b.proxy);
  engine::physics().removeCollisionListeners(proxy.get());
  engine::physics().removeBody(proxy);
}

void BodyWorld::remove(const std::shared_ptr<Body>& b) {
  if (!b) return;
  b->alive = false;
  b->onCollision = nullptr;
  drop(*b);
  std::erase(bodies_, b);
}

void BodyWorld::setPieces(const std::shared_ptr<Body>& b, std::vector<BodyPiece> pieces) {
  if (!b) return;
  b->pieces = std::move(pieces);
  b->uid = nextId_++;
  // Built again at the next step; what it touched until now ends unreported.
  drop(*b);
}

std::size_t BodyWorld::count() const {
  return static_cast<std::size_t>(std::count_if(bodies_.begin(), bodies_.end(), [](auto& b) { return b->alive; }));
}

void BodyWorld::clear() {
  heard_.clear();
  auto all = std::move(bodies_);
  bodies_.clear();
  for (auto& b : all) {
    b->alive = false;
    b->onCollision = nullptr;
    drop(*b);
  }
}

void BodyWorld::onShutdown() {
  heard_.clear();
  registered_ = false;
  running_ = false;
  for (auto& b : bodies_) {
    b->alive = false;
    b->onCollision = nullptr;
    b->proxy.reset();
  }
  bodies_.clear();
}

void BodyWorld::build(Body& b, double scale) {
  auto proxy = std::make_shared<BodyProxy>();
  proxy->body = b.weak_from_this();
  if (auto o = b.obj.lock()) proxy->name = o->name;
  engine::BodyDef def;
  def.type = b.isStatic ? engine::BodyType::Static : engine::BodyType::Dynamic;
  def.gravityScale = 0;  // the game moves every body itself
  def.oneProxy = oneProxy_;
  def.fixtures.reserve(b.pieces.size());
  for (const auto& pc : b.pieces) {
    engine::FixtureDef f;
    f.isSensor = true;
    f.filter = filterFor(pc.id, b.filterGroup, b.touch);
    if (pc.radius) {
      f.shape = engine::CircleShape{.radius = *pc.radius * scale};
    } else if (auto pts = welded(pc.shape, scale); pts.size() == 4) {  // two points: a line
      f.shape = engine::EdgeShape{pts[0], pts[1], pts[2], pts[3]};
    } else {
      f.shape = engine::PolygonShape{std::move(pts)};
    }
    def.fixtures.push_back(std::move(f));
  }
  b.builtStatic = b.isStatic;
  b.builtGroup = b.filterGroup;
  b.builtScale = scale;
  b.proxy = proxy;
  // A body without one usable piece keeps its stand-in, so it is not tried again every tick.
  if (!engine::physics().addBody(proxy, def)) return;
  std::weak_ptr<Body> weak = b.weak_from_this();
  engine::physics().addCollisionListener(proxy, [weak](engine::CollisionEvent& ev) {
    if (auto self = weak.lock()) bodies().hear(self, ev);
  });
}

void BodyWorld::hear(const std::shared_ptr<Body>& self, const engine::CollisionEvent& ev) {
  // Contacts of a stand-in that has been let go (the body removed, rebuilt or off stage) are
  // dropped: such a body reports nothing more.
  if (!self->alive || self->proxy != ev.self) return;
  auto other = carried(ev.other);
  if (!other) return;
  // Positive filter groups that match override Box2D's masks; the kinds are checked again.
  if (!piecesMeet(*self, ev.selfElement, *other, ev.otherElement)) return;
  heard_.push_back({{ev.phase, self, other, ev.selfElement, ev.otherElement}, self->uid, other->uid});
}

void BodyWorld::deliver() {
  auto key = [](const Heard& h) {
    bool selfFirst = h.selfUid < h.otherUid;
    const BodyCollision& e = h.event;
    return std::tuple{selfFirst ? h.selfUid : h.otherUid, selfFirst ? h.otherUid : h.selfUid,
                      selfFirst ? e.selfElement : e.otherElement, selfFirst ? e.otherElement : e.selfElement,
                      !selfFirst};
  };
  auto heard = std::move(heard_);
  heard_.clear();
  std::sort(heard.begin(), heard.end(), [&](const Heard& x, const Heard& y) { return key(x) < key(y); });
  for (auto& h : heard) {
    // An earlier handler may have removed or rebuilt either body, or stopped listening.
    BodyCollision& e = h.event;
    if (!e.self->alive || !e.other->alive || e.self->uid != h.selfUid || e.other->uid != h.otherUid) continue;
    auto fn = e.self->onCollision;  // the handler may replace itself
    if (!fn) continue;
    fn(e);
  }
}

void BodyWorld::place(Body& b) {
  auto o = b.obj.lock();
  engine::Transform parentT;
  if (auto p = o->parent().lock()) parentT = p->worldTransform();
  engine::Transform t = parentT * engine::Transform::trs(o->x, o->y, o->rotation, 1, 1);
  // The parents' scale goes into the pieces (play groups are never scaled, so that is rare),
  // their offset and turn into the body's place.
  double scale = std::sqrt(std::fabs(parentT.det()));
  if (b.proxy && (b.builtStatic != b.isStatic || b.builtGroup != b.filterGroup ||
                  std::fabs(b.builtScale - scale) > 1e-9 * std::max(1.0, scale)))
    drop(b);
  if (!b.proxy) build(b, scale);
  b.proxy->x = t.tx;
  b.proxy->y = t.ty;
  b.proxy->rotation = std::atan2(t.b, t.a) * 180.0 / 3.14159265358979323846;
}

void BodyWorld::step() {
  if (!running_) return;
  // Bodies whose object has gone leave; those off stage sit the step out (and meet afresh
  // when they are back).
  std::erase_if(bodies_, [](const std::shared_ptr<Body>& b) {
    if (b->alive && !b->obj.expired()) return false;
    drop(*b);
    return true;
  });
  for (auto& b : bodies_) {
    if (b->obj.lock()->isOnStage())
      place(*b);
    else
      drop(*b);
  }
  engine::physics().step();
  // What the step found goes out once it is over, so handlers may add, remove and rebuild
  // bodies.
  deliver();
}

std::vector<BodyPiece> fishPieces(const std::string& physicName, double xScale, double yScale) {
  std::vector<BodyPiece> out;
  for (const auto& f : shape::stored().get(physicName)) {
    BodyPiece p;
    p.id = f.pe_fixture_id;
    if (f.radius) {
      p.radius = *f.radius * std::fabs(yScale);
    } else {
      p.shape.reserve(f.shape.size());
      for (size_t i = 0; i < f.shape.size(); ++i) p.shape.push_back(f.shape[i] * (i % 2 == 0 ? xScale : yScale));
    }
    out.push_back(std::move(p));
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Play area

namespace {
LargeFishMaker& makerSlot() {
  static LargeFishMaker m;
  return m;
}
}  // namespace

void setLargeFishMaker(LargeFishMaker maker) { makerSlot() = std::move(maker); }
const LargeFishMaker& largeFishMaker() { return makerSlot(); }

std::shared_ptr<PlayArea> PlayArea::create(const std::shared_ptr<engine::Group>& parent) {
  auto g = std::make_shared<PlayArea>();
  engine::parentOrStage(parent)->insert(g);
  return g;
}

void PlayArea::pauseActors() {
  if (myFish) myFish->pause();
  for (auto& f : bootFish)
    if (f) f->pause();
  for (auto& f : FishLarge)
    if (f) f->pause();
  if (bonusAngel) bonusAngel->pause();
  for (auto& e : Sanvat)
    if (e) e->pause();
  if (upReward) upReward->pause();
}

void PlayArea::resumeActors() {
  if (myFish) myFish->resume();
  for (auto& f : bootFish)
    if (f) f->resume();
  for (auto& f : FishLarge)
    if (f) f->resume();
  if (bonusAngel) bonusAngel->resume();
  for (auto& e : Sanvat)
    if (e) e->resume();
  if (upReward) upReward->resume();
}

SceneClock* levelClock(const std::weak_ptr<PlayArea>& area) {
  auto a = area.lock();
  return a ? a->clock.get() : nullptr;
}

namespace {
template <class Ptr>
Ptr keepIn(const std::weak_ptr<PlayArea>& area, Ptr h) {
  if (!h) return h;
  if (auto* c = levelClock(area)) {
    c->add(h);
  } else {
    h->cancel();
  }
  return h;
}
}  // namespace

void CatalogueFish::listen(bool on) {
  listening_ = on;
  if (!body) return;
  if (!on) {
    body->onCollision = nullptr;
    return;
  }
  std::weak_ptr<CatalogueFish> w = std::static_pointer_cast<CatalogueFish>(shared_from_this());
  body->onCollision = [w](BodyCollision& e) {
    if (auto f = w.lock()) f->onCollision(e);
  };
}

std::shared_ptr<engine::Timer> keepInLevel(const std::weak_ptr<PlayArea>& area, std::shared_ptr<engine::Timer> t) {
  return keepIn(area, std::move(t));
}
std::shared_ptr<engine::Tween> keepInLevel(const std::weak_ptr<PlayArea>& area, std::shared_ptr<engine::Tween> t) {
  return keepIn(area, std::move(t));
}
void keepInLevel(const std::weak_ptr<PlayArea>& area, const std::shared_ptr<libMovie::Anim>& anim) {
  if (!anim) return;
  if (auto* c = levelClock(area)) {
    c->add(anim);
  } else {
    anim->stop();
  }
}

// ---------------------------------------------------------------------------------------
// Level records

int levelCount() { return levelData::count(); }

}  // namespace game
