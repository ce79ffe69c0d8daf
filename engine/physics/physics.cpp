// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/physics/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/display/display_object.h"
#include "engine/display/shapes.h"

namespace engine {

namespace {

constexpr float kStep = 1.0f / 30.0f;
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

float toM(double points) { return static_cast<float>(points / kPointsPerMetre); }

}  // namespace

struct Physics::Record {
  std::weak_ptr<DisplayObject> obj;
  const DisplayObject* key = nullptr;
  b2Body* body = nullptr;
  BodyType type = BodyType::Dynamic;
  // Where the bridge last put the object (or found it): a difference means someone moved it.
  double lastX = 0, lastY = 0, lastRot = 0;
  bool wasOnStage = false;

  // A body of one proxy: its pieces, tested here rather than by Box2D, where the step tested
  // them, and their canvas boxes there (worked out once a step, when first needed).
  struct Piece {
    int element;
    std::unique_ptr<b2Shape> shape;
    b2Filter filter;
  };
  std::vector<Piece> pieces;
  b2Transform stepXf;
  std::vector<b2AABB> stepBoxes;
  std::uint64_t boxesOfStep = 0;
  // Its place in the broad phase: the tree's proxy, what may meet it, its serial (pair keys),
  // the pairs it is in, the box around its pieces this step, and the step it last moved in
  // the tree.
  int proxy = -1;
  b2Filter boxFilter;
  std::uint32_t serial = 0;
  std::uint64_t order = 0;  // creation order: the order every pass over the bodies takes
  std::vector<std::uint64_t> pairKeys;
  b2AABB all;
  std::uint64_t movedInStep = 0;
  b2AABB before;  // its box in the tree before it last moved (when new, one that meets nothing)
};

// The broad phase of one-proxy bodies: a box a body in a tree, kept a margin larger than its
// pieces so that a fish swimming a few points a tick is moved in the tree only now and then,
// and every pair whose boxes overlap, with which of their pieces overlap.
struct Physics::BoxPairs {
  struct Pair {
    std::uint64_t key;
    Record *a, *b;
    // Whether a's piece i and b's piece j overlap, at bit i * b.pieces + j (beyond 64 pieces
    // pairs, in `more`).
    std::uint64_t bits = 0;
    std::vector<std::uint8_t> more;
    bool touching(std::size_t k) const { return k < 64 ? (bits >> k) & 1 : more[k - 64] != 0; }
    void set(std::size_t k, bool on) {
      if (k < 64)
        bits = on ? bits | (std::uint64_t{1} << k) : bits & ~(std::uint64_t{1} << k);
      else
        more[k - 64] = on;
    }
  };
  b2DynamicTree tree;
  std::vector<Pair> pairs;
  std::unordered_map<std::uint64_t, std::uint32_t> at;  // key -> index in pairs
  std::uint32_t nextSerial = 1;
  std::uint64_t step = 0;

  // Drops pairs[i] (its records' key lists are the caller's).
  void drop(std::size_t i) {
    at.erase(pairs[i].key);
    if (i + 1 != pairs.size()) {
      pairs[i] = std::move(pairs.back());
      at[pairs[i].key] = static_cast<std::uint32_t>(i);
    }
    pairs.pop_back();
  }
};

class Physics::ContactRelay : public b2ContactListener {
 public:
  explicit ContactRelay(Physics& p) : p_(p) {}
  void BeginContact(b2Contact* c) override { relay(true, c); }
  void EndContact(b2Contact* c) override { relay(false, c); }

 private:
  void relay(bool began, b2Contact* c) {
    b2Fixture* fa = c->GetFixtureA();
    b2Fixture* fb = c->GetFixtureB();
    auto* ra = reinterpret_cast<Record*>(fa->GetBody()->GetUserData().pointer);
    auto* rb = reinterpret_cast<Record*>(fb->GetBody()->GetUserData().pointer);
    if (!ra || !rb) return;
    p_.queue(began, ra, static_cast<int>(fa->GetUserData().pointer), rb, static_cast<int>(fb->GetUserData().pointer));
  }
  Physics& p_;
};

Physics::Physics()
    : world_(std::make_unique<b2World>(b2Vec2(0.0f, 8.0f))),
      relay_(std::make_unique<ContactRelay>(*this)),
      boxPairs_(std::make_unique<BoxPairs>()) {
  world_->SetAllowSleeping(false);
  world_->SetContactListener(relay_.get());
}

Physics::~Physics() {
  // Tearing the world down reports no contacts to anyone.
  world_->SetContactListener(nullptr);
  for (auto& [key, r] : bodies_) world_->DestroyBody(r->body);
  bodies_.clear();
  inOrder_.clear();
  boxPairs_.reset();
}

void Physics::setGravity(double gx, double gy) {
  world_->SetGravity(b2Vec2(static_cast<float>(gx), static_cast<float>(gy)));
}

Point Physics::gravity() const {
  b2Vec2 g = world_->GetGravity();
  return {g.x, g.y};
}

Physics::Record* Physics::find(const DisplayObject* obj) const {
  auto it = bodies_.find(obj);
  if (it == bodies_.end() || it->second->obj.expired()) return nullptr;
  return it->second.get();
}

bool Physics::hasBody(const DisplayObject* obj) const { return find(obj) != nullptr; }

void Physics::queue(bool began, Record* a, int elemA, Record* b, int elemB) {
  auto oa = a->obj.lock();
  auto ob = b->obj.lock();
  if (!oa || !ob) return;
  queue_.push_back({began, std::move(oa), std::move(ob), elemA, elemB});
}

namespace {

// Checks a flat point list and turns it into a counter-clockwise (in Box2D's sense) polygon.
bool makePolygon(const std::vector<double>& flat, b2PolygonShape& out, std::string& why) {
  if (flat.size() % 2 != 0) {
    why = "an odd number of coordinates";
    return false;
  }
  int n = static_cast<int>(flat.size() / 2);
  if (n < 3 || n > b2_maxPolygonVertices) {
    why = std::to_string(n) + " points (3 to 8 allowed)";
    return false;
  }
  std::vector<b2Vec2> pts(n);
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(flat[2 * i]) || !std::isfinite(flat[2 * i + 1])) {
      why = "a coordinate that is not a number";
      return false;
    }
    pts[i].Set(toM(flat[2 * i]), toM(flat[2 * i + 1]));
  }
  // Box2D welds points closer than half a slop and needs a real area left over.
  const float weld = 0.5f * b2_linearSlop;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (b2DistanceSquared(pts[i], pts[j]) < weld * weld) {
        why = "points on top of each other";
        return false;
      }
  float area2 = 0;
  for (int i = 0; i < n; ++i) area2 += b2Cross(pts[i], pts[(i + 1) % n]);
  if (std::fabs(area2) < 1e-6f) {
    why = "no area";
    return false;
  }
  if (area2 < 0) std::reverse(pts.begin(), pts.end());
  for (int i = 0; i < n; ++i) {
    b2Vec2 e1 = pts[(i + 1) % n] - pts[i];
    b2Vec2 e2 = pts[(i + 2) % n] - pts[(i + 1) % n];
    if (b2Cross(e1, e2) < -1e-6f) {
      // Box2D would quietly use the hull; say so, as the outline is not what it looks like.
      log("physics: a polygon is not convex; its hull is used");
      break;
    }
  }
  out.Set(pts.data(), n);
  return true;
}

}  // namespace

bool Physics::addBody(const std::shared_ptr<DisplayObject>& obj, const BodyDef& def) {
  if (!obj) {
    log("physics: addBody without an object");
    return false;
  }
  if (world_->IsLocked()) {
    log("physics: addBody during a step refused");
    return false;
  }
  auto old = bodies_.find(obj.get());
  if (old != bodies_.end()) destroy(old);

  std::vector<FixtureDef> fixtures = def.fixtures;
  if (fixtures.empty()) {
    if (auto* line = dynamic_cast<const Line*>(obj.get()); line && line->points().size() >= 2) {
      const auto& pts = line->points();
      for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        FixtureDef f = def.whole;
        f.shape = EdgeShape{pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y};
        fixtures.push_back(f);
      }
    } else {
      FixtureDef f = def.whole;
      f.shape = BoxShape{obj->width(), obj->height(), 0, 0};
      fixtures.push_back(f);
    }
  }

  auto rec = std::make_unique<Record>();
  rec->obj = obj;
  rec->key = obj.get();
  rec->type = def.type;
  rec->lastX = obj->x;
  rec->lastY = obj->y;
  rec->lastRot = obj->rotation;
  rec->wasOnStage = obj->isOnStage();

  b2BodyDef bd;
  bd.type = def.type == BodyType::Static      ? b2_staticBody
            : def.type == BodyType::Kinematic ? b2_kinematicBody
                                              : b2_dynamicBody;
  bd.position.Set(toM(obj->x), toM(obj->y));
  bd.angle = static_cast<float>(obj->rotation * kDegToRad);
  bd.gravityScale = static_cast<float>(def.gravityScale);
  bd.fixedRotation = def.isFixedRotation;
  bd.allowSleep = false;
  bd.userData.pointer = reinterpret_cast<uintptr_t>(rec.get());

  // Build the shapes first so a body with nothing usable is never made.
  struct Built {
    int element;
    std::unique_ptr<b2Shape> shape;
    const FixtureDef* def;
  };
  std::vector<Built> built;
  for (std::size_t i = 0; i < fixtures.size(); ++i) {
    const FixtureDef& f = fixtures[i];
    int element = static_cast<int>(i) + 1;
    std::string why;
    std::unique_ptr<b2Shape> shape;
    if (auto* p = std::get_if<PolygonShape>(&f.shape)) {
      auto poly = std::make_unique<b2PolygonShape>();
      if (makePolygon(p->points, *poly, why)) shape = std::move(poly);
    } else if (auto* c = std::get_if<CircleShape>(&f.shape)) {
      if (c->radius > 0 && std::isfinite(c->radius)) {
        auto circle = std::make_unique<b2CircleShape>();
        circle->m_radius = toM(c->radius);
        circle->m_p.Set(toM(c->x), toM(c->y));
        shape = std::move(circle);
      } else {
        why = "a circle without a radius";
      }
    } else if (auto* e = std::get_if<EdgeShape>(&f.shape)) {
      b2Vec2 a(toM(e->x1), toM(e->y1)), b(toM(e->x2), toM(e->y2));
      if (b2DistanceSquared(a, b) > b2_linearSlop * b2_linearSlop) {
        auto edge = std::make_unique<b2EdgeShape>();
        edge->SetTwoSided(a, b);
        shape = std::move(edge);
      } else {
        why = "a line of no length";
      }
    } else if (auto* bx = std::get_if<BoxShape>(&f.shape)) {
      if (bx->width > 0 && bx->height > 0) {
        auto box = std::make_unique<b2PolygonShape>();
        box->SetAsBox(toM(bx->width / 2), toM(bx->height / 2), b2Vec2(toM(bx->x), toM(bx->y)), 0.0f);
        shape = std::move(box);
      } else {
        why = "a box of no size";
      }
    }
    if (!shape) {
      log("physics: element " + std::to_string(element) + " of " +
          (obj->name.empty() ? std::string("a body") : "'" + obj->name + "'") + " refused: " + why);
      continue;
    }
    built.push_back({element, std::move(shape), &f});
  }
  if (built.empty()) {
    log("physics: no usable element for " + (obj->name.empty() ? std::string("a body") : "'" + obj->name + "'"));
    return false;
  }

  rec->body = world_->CreateBody(&bd);
  bool oneProxy =
      def.oneProxy && std::all_of(built.begin(), built.end(), [](const Built& b) { return b.def->isSensor; });
  if (oneProxy) {
    for (auto& b : built) {
      b2Filter filter;
      filter.categoryBits = b.def->filter.categoryBits;
      filter.maskBits = b.def->filter.maskBits;
      filter.groupIndex = b.def->filter.groupIndex;
      rec->pieces.push_back({b.element, std::move(b.shape), filter});
    }
    // The mass a fixture a piece would give, summed the way Box2D sums it (the last fixture
    // first), so the body moves to the last bit as it would with its pieces as fixtures.
    if (def.type == BodyType::Dynamic) {
      b2MassData md{};
      md.mass = 0;
      md.I = 0;
      b2Vec2 centre = b2Vec2_zero;
      for (std::size_t i = built.size(); i-- > 0;) {
        auto density = static_cast<float>(built[i].def->density);
        if (density == 0.0f) continue;
        b2MassData one;
        rec->pieces[i].shape->ComputeMass(&one, density);
        md.mass += one.mass;
        centre += one.mass * one.center;
        md.I += one.I;
      }
      if (md.mass > 0.0f) {
        centre *= 1.0f / md.mass;
      } else {
        md.mass = 1;
        md.I = 1;
      }
      md.center = centre;
      rec->body->SetMassData(&md);
    }
    // The box meets another when some pair of their pieces could: one group shared by every
    // piece stays the box's group, and the kinds add up.
    const b2Filter& first = rec->pieces.front().filter;
    bool oneGroup = std::all_of(rec->pieces.begin(), rec->pieces.end(),
                                [&](const Record::Piece& p) { return p.filter.groupIndex == first.groupIndex; });
    rec->boxFilter.groupIndex = oneGroup ? first.groupIndex : 0;
    rec->boxFilter.categoryBits = 0;
    rec->boxFilter.maskBits = 0;
    for (const auto& p : rec->pieces) {
      rec->boxFilter.categoryBits |= p.filter.categoryBits;
      rec->boxFilter.maskBits |= p.filter.maskBits;
    }
    if (!oneGroup) rec->boxFilter.categoryBits = rec->boxFilter.maskBits = 0xFFFF;
    rec->serial = boxPairs_->nextSerial++;
    rec->stepBoxes.resize(rec->pieces.size());
    keep(std::move(rec));
    return true;
  }
  for (auto& b : built) {
    b2FixtureDef fd;
    fd.shape = b.shape.get();
    fd.density = static_cast<float>(b.def->density);
    fd.friction = static_cast<float>(b.def->friction);
    fd.restitution = static_cast<float>(b.def->bounce);
    fd.isSensor = b.def->isSensor;
    fd.filter.categoryBits = b.def->filter.categoryBits;
    fd.filter.maskBits = b.def->filter.maskBits;
    fd.filter.groupIndex = b.def->filter.groupIndex;
    fd.userData.pointer = static_cast<uintptr_t>(b.element);
    rec->body->CreateFixture(&fd);
  }
  if (def.type == BodyType::Dynamic && rec->body->GetMass() <= 0) {
    // Box2D 2.4 leaves a body of density 0 without mass, and gravity then cannot move it.
    b2MassData md;
    rec->body->GetMassData(&md);
    md.mass = 1;
    md.I = 1;
    rec->body->SetMassData(&md);
  }
  keep(std::move(rec));
  return true;
}

void Physics::destroy(std::map<const DisplayObject*, std::unique_ptr<Record>>::iterator it) {
  // DestroyBody reports the end of every touching contact through the relay, while the
  // record is still whole; a one-proxy body ends its overlaps itself.
  if (!it->second->pieces.empty()) endPairsOf(*it->second);
  world_->DestroyBody(it->second->body);
  inOrder_.erase(it->second->order);
  bodies_.erase(it);
}

void Physics::keep(std::unique_ptr<Record> rec) {
  rec->order = nextOrder_++;
  inOrder_[rec->order] = rec.get();
  const DisplayObject* key = rec->key;
  bodies_[key] = std::move(rec);
}

bool Physics::removeBody(DisplayObject* obj) {
  auto it = bodies_.find(obj);
  if (it == bodies_.end()) return false;
  if (world_->IsLocked()) {
    log("physics: removeBody during a step refused");
    return false;
  }
  destroy(it);
  return true;
}

bool Physics::removeBody(const std::shared_ptr<DisplayObject>& obj) { return removeBody(obj.get()); }

ListenerId Physics::addCollisionListener(const std::shared_ptr<DisplayObject>& obj, CollisionListener fn) {
  if (!obj || !fn) return 0;
  auto& slot = listeners_[obj.get()];
  if (!slot.second || slot.first.expired()) {
    // A fresh object (perhaps at the address of a dead one).
    slot.first = obj;
    slot.second = std::make_shared<ListenerList<CollisionListener>>();
  }
  return slot.second->add(std::move(fn));
}

void Physics::removeCollisionListener(const DisplayObject* obj, ListenerId id) {
  auto it = listeners_.find(obj);
  if (it != listeners_.end()) it->second.second->remove(id);
}

void Physics::removeCollisionListeners(const DisplayObject* obj) {
  auto it = listeners_.find(obj);
  if (it == listeners_.end()) return;
  it->second.second->clear();  // a dispatch holding the list sees every entry dead
  listeners_.erase(it);
}

void Physics::setLinearVelocity(const DisplayObject* obj, double vx, double vy) {
  if (Record* r = find(obj)) r->body->SetLinearVelocity(b2Vec2(toM(vx), toM(vy)));
}

Point Physics::linearVelocity(const DisplayObject* obj) const {
  if (Record* r = find(obj)) {
    b2Vec2 v = r->body->GetLinearVelocity();
    return {v.x * kPointsPerMetre, v.y * kPointsPerMetre};
  }
  return {};
}

void Physics::setGravityScale(const DisplayObject* obj, double scale) {
  if (Record* r = find(obj)) r->body->SetGravityScale(static_cast<float>(scale));
}

void Physics::sweep() {
  // In creation order, not by address: the ends of overlaps are queued as bodies go.
  for (auto it = inOrder_.begin(); it != inOrder_.end();) {
    Record& r = *it->second;
    auto obj = r.obj.lock();
    bool gone = !obj || obj->isRemoved();
    if (obj && !gone) {
      bool on = obj->isOnStage();
      // An object built off stage keeps its body until it has been on stage and left it.
      if (on)
        r.wasOnStage = true;
      else if (r.wasOnStage)
        gone = true;
    }
    auto next = std::next(it);
    if (gone) destroy(bodies_.find(r.key));
    it = next;
  }
  for (auto it = listeners_.begin(); it != listeners_.end();)
    it = it->second.first.expired() ? listeners_.erase(it) : std::next(it);
}

void Physics::syncIn() {
  for (auto& [order, rp] : inOrder_) {
    Record& r = *rp;
    auto obj = r.obj.lock();
    if (!obj) continue;
    if (obj->x != r.lastX || obj->y != r.lastY || obj->rotation != r.lastRot) {
      r.body->SetTransform(b2Vec2(toM(obj->x), toM(obj->y)), static_cast<float>(obj->rotation * kDegToRad));
      r.lastX = obj->x;
      r.lastY = obj->y;
      r.lastRot = obj->rotation;
    }
    if (!r.pieces.empty()) r.stepXf = r.body->GetTransform();
  }
}

namespace {

// Box2D's own rule for two fixtures.
bool shouldMeet(const b2Filter& a, const b2Filter& b) {
  if (a.groupIndex == b.groupIndex && a.groupIndex != 0) return a.groupIndex > 0;
  return (a.maskBits & b.categoryBits) != 0 && (a.categoryBits & b.maskBits) != 0;
}

// Which shape Box2D makes the first of a contact (it has no contact between two lines).
int firstRank(b2Shape::Type t) { return t == b2Shape::e_edge ? 2 : t == b2Shape::e_polygon ? 1 : 0; }

const std::vector<b2AABB>& boxesAt(Physics::Record& r, std::uint64_t step) {
  if (r.boxesOfStep != step) {
    r.boxesOfStep = step;
    for (std::size_t i = 0; i < r.pieces.size(); ++i) r.pieces[i].shape->ComputeAABB(&r.stepBoxes[i], r.stepXf, 0);
  }
  return r.stepBoxes;
}

}  // namespace

void Physics::endPairsOf(Record& r) {
  auto& bp = *boxPairs_;
  for (std::uint64_t key : r.pairKeys) {
    auto it = bp.at.find(key);
    if (it == bp.at.end()) continue;
    std::size_t i = it->second;
    auto& pair = bp.pairs[i];
    std::size_t nb = pair.b->pieces.size(), n = pair.a->pieces.size() * nb;
    for (std::size_t k = 0; k < n; ++k)
      if (pair.touching(k))
        queue(false, pair.a, pair.a->pieces[k / nb].element, pair.b, pair.b->pieces[k % nb].element);
    Record* other = pair.a == &r ? pair.b : pair.a;
    std::erase(other->pairKeys, key);
    bp.drop(i);
  }
  r.pairKeys.clear();
  if (r.proxy >= 0) bp.tree.DestroyProxy(r.proxy);
  r.proxy = -1;
}

void Physics::boxesMeet() {
  // Each pair of pieces is tested as Box2D tests two sensor fixtures in its step: where the
  // bodies stand before it, skins included.
  auto& bp = *boxPairs_;
  ++bp.step;
  constexpr float kMargin = 0.1f;  // metres (3 points), on top of the tree's own 0.1
  constexpr float kApart = 1e-3f;  // metres: far above what the overlap test can get wrong
  auto grown = [](b2AABB box, float by) {
    box.lowerBound -= b2Vec2(by, by);
    box.upperBound += b2Vec2(by, by);
    return box;
  };
  std::vector<Record*> moved;
  // Creation order makes the pairs, and so the events, come in the same order every run.
  for (auto& [order, rp] : inOrder_) {
    Record& r = *rp;
    if (r.pieces.empty()) continue;
    const auto& boxes = boxesAt(r, bp.step);
    r.all = boxes.front();
    for (const auto& box : boxes) r.all.Combine(box);
    if (r.proxy < 0) {
      r.proxy = bp.tree.CreateProxy(grown(r.all, kMargin), &r);
      r.before.lowerBound.Set(b2_maxFloat, b2_maxFloat);  // inside out: overlaps nothing
      r.before.upperBound.Set(-b2_maxFloat, -b2_maxFloat);
    } else if (!bp.tree.GetFatAABB(r.proxy).Contains(r.all)) {
      r.before = bp.tree.GetFatAABB(r.proxy);
      bp.tree.MoveProxy(r.proxy, grown(r.all, kMargin), b2Vec2_zero);
    } else {
      continue;
    }
    r.movedInStep = bp.step;
    moved.push_back(&r);
  }
  // New pairs: every box that moved against the tree. A pair that could never report (two
  // bodies without a dynamic one, or pieces that never meet) is dropped before anything is
  // looked up or made.
  struct Finder {
    BoxPairs& bp;
    Record* self;
    bool QueryCallback(int32 proxy) {
      auto* other = static_cast<Record*>(bp.tree.GetUserData(proxy));
      if (other == self) return true;
      bool otherMoved = other->movedInStep == bp.step;
      if (otherMoved && other->serial < self->serial) return true;  // found from its side
      // Overlapping already before this move, with the other box still: the pair is known
      // (or was dropped for good).
      if (!otherMoved && b2TestOverlap(self->before, bp.tree.GetFatAABB(proxy))) return true;
      if (self->type != BodyType::Dynamic && other->type != BodyType::Dynamic) return true;
      if (!shouldMeet(self->boxFilter, other->boxFilter)) return true;
      Record* a = self->serial < other->serial ? self : other;
      Record* b = a == self ? other : self;
      std::uint64_t key = (static_cast<std::uint64_t>(a->serial) << 32) | b->serial;
      auto [it, made] = bp.at.try_emplace(key, static_cast<std::uint32_t>(bp.pairs.size()));
      if (made) {
        BoxPairs::Pair pair{key, a, b};
        std::size_t n = a->pieces.size() * b->pieces.size();
        if (n > 64) pair.more.assign(n - 64, 0);
        bp.pairs.push_back(std::move(pair));
        a->pairKeys.push_back(key);
        b->pairKeys.push_back(key);
      }
      return true;
    }
  };
  for (Record* r : moved) {
    Finder f{bp, r};
    bp.tree.Query(&f, bp.tree.GetFatAABB(r->proxy));
  }
  for (std::size_t p = 0; p < bp.pairs.size();) {
    auto& pair = bp.pairs[p];
    Record& a = *pair.a;
    Record& b = *pair.b;
    std::size_t nb = b.pieces.size();
    bool near = b2TestOverlap(bp.tree.GetFatAABB(a.proxy), bp.tree.GetFatAABB(b.proxy));
    if (!near || !b2TestOverlap(grown(a.all, kApart), b.all)) {
      // Boxes apart: so are all their pieces.
      std::size_t n = a.pieces.size() * nb;
      if (pair.bits || !pair.more.empty())
        for (std::size_t k = 0; k < n; ++k)
          if (pair.touching(k)) {
            pair.set(k, false);
            queue(false, pair.a, a.pieces[k / nb].element, pair.b, b.pieces[k % nb].element);
          }
      if (!near) {
        std::erase(a.pairKeys, pair.key);
        std::erase(b.pairKeys, pair.key);
        bp.drop(p);
        continue;
      }
      ++p;
      continue;
    }
    for (std::size_t i = 0; i < a.pieces.size(); ++i) {
      const auto& pa = a.pieces[i];
      b2AABB boxA = grown(a.stepBoxes[i], kApart);
      for (std::size_t j = 0; j < nb; ++j) {
        const auto& pb = b.pieces[j];
        std::size_t k = i * nb + j;
        bool was = pair.touching(k);
        bool now = false;
        if (b2TestOverlap(boxA, b.stepBoxes[j]) && shouldMeet(pa.filter, pb.filter)) {
          int ra = firstRank(pa.shape->GetType()), rb = firstRank(pb.shape->GetType());
          if (ra == 2 && rb == 2) continue;  // two lines
          now = rb > ra ? b2TestOverlap(pb.shape.get(), 0, pa.shape.get(), 0, b.stepXf, a.stepXf)
                        : b2TestOverlap(pa.shape.get(), 0, pb.shape.get(), 0, a.stepXf, b.stepXf);
        }
        if (now != was) {
          pair.set(k, now);
          queue(now, pair.a, pa.element, pair.b, pb.element);
        }
      }
    }
    ++p;
  }
}

void Physics::syncOut() {
  for (auto& [order, rp] : inOrder_) {
    Record& r = *rp;
    if (r.type == BodyType::Static) continue;
    auto obj = r.obj.lock();
    if (!obj) continue;
    b2Vec2 p = r.body->GetPosition();
    double nx = p.x * kPointsPerMetre, ny = p.y * kPointsPerMetre;
    // Leave an untouched object alone, so values set by the game stay exact.
    auto moved = [](double a, double b) { return std::fabs(a - b) > 1e-3 + 1e-6 * std::fabs(b); };
    // Axis by axis: a body falling straight down keeps its x exactly.
    if (moved(nx, r.lastX)) obj->x = nx;
    if (moved(ny, r.lastY)) obj->y = ny;
    double rot = r.body->GetAngle() / kDegToRad;
    if (moved(rot, r.lastRot)) obj->rotation = rot;
    r.lastX = obj->x;
    r.lastY = obj->y;
    r.lastRot = obj->rotation;
  }
}

void Physics::dispatchTo(const std::shared_ptr<DisplayObject>& self, const std::shared_ptr<DisplayObject>& other,
                         bool began, int selfElem, int otherElem) {
  // Only a live object that still has a body hears about its contacts.
  if (self->isRemoved() || !hasBody(self.get())) return;
  auto it = listeners_.find(self.get());
  if (it == listeners_.end() || it->second.first.lock() != self) return;
  ListenerListPtr list = it->second.second;  // survives removal of the entry
  list->each([&](CollisionListener& fn) {
    CollisionEvent e{began ? ContactPhase::Began : ContactPhase::Ended, self, other, selfElem, otherElem};
    fn(e);
    return false;
  });
}

void Physics::deliver() {
  if (delivering_) return;  // events queued by handlers join the running delivery
  delivering_ = true;
  for (std::size_t i = 0; i < queue_.size(); ++i) {
    Queued q = queue_[i];  // copy: handlers may append
    dispatchTo(q.a, q.b, q.began, q.elemA, q.elemB);
    dispatchTo(q.b, q.a, q.began, q.elemB, q.elemA);
  }
  queue_.clear();
  delivering_ = false;
}

void Physics::step() {
  sweep();
  syncIn();
  boxesMeet();
  world_->Step(kStep, 8, 3);
  syncOut();
  deliver();
}

void Physics::tick() {
  if (running_) {
    step();
  } else {
    sweep();
    deliver();
  }
}

void Physics::clear() {
  world_->SetContactListener(nullptr);
  for (auto& [key, r] : bodies_) world_->DestroyBody(r->body);
  bodies_.clear();
  inOrder_.clear();
  nextOrder_ = 0;
  boxPairs_ = std::make_unique<BoxPairs>();
  // A fresh world: what came before leaves nothing in Box2D's trees and lists, so a level
  // plays the same after any history.
  const b2Vec2 g = world_->GetGravity();
  world_ = std::make_unique<b2World>(g);
  world_->SetAllowSleeping(false);
  world_->SetContactListener(relay_.get());
  for (auto& [key, l] : listeners_) l.second->clear();
  listeners_.clear();
  queue_.clear();
}

}  // namespace engine
