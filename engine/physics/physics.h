// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bodies on display objects, over Box2D 2.4, at 30 points a metre.
//
// A body follows its display object: before each step, an object that game code or a tween
// has moved (x, y, rotation, in its parent's coordinates) moves its body there; after the
// step, dynamic and kinematic bodies move their objects. Bodies never sleep.
//
// Overlaps are queued during the step and delivered after it, so handlers may add, remove
// or rebuild bodies freely. Each piece of a body is an element, numbered from 1 in the order
// the fixtures were given. Removing a body ends its contacts (Ended to the other side);
// an object that leaves the stage, or is destroyed, loses its body at the next step.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/types.h"

class b2World;
class b2Body;
class b2Contact;

namespace engine {

class DisplayObject;

inline constexpr double kPointsPerMetre = 30.0;

// A convex polygon of 3 to 8 points as a flat x, y list, relative to the object's position.
// Either winding is accepted (a mirrored outline reverses it).
struct PolygonShape {
  std::vector<double> points;
};
struct CircleShape {
  double radius = 0;
  double x = 0, y = 0;  // centre offset
};
// A line segment; meant for static bodies (boundaries).
struct EdgeShape {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct BoxShape {
  double width = 0, height = 0;
  double x = 0, y = 0;  // centre offset
};
using FixtureShape = std::variant<PolygonShape, CircleShape, EdgeShape, BoxShape>;

struct CollisionFilter {
  std::uint16_t categoryBits = 1;
  std::uint16_t maskBits = 0xFFFF;
  std::int16_t groupIndex = 0;
};

struct FixtureDef {
  FixtureShape shape;
  double density = 1, friction = 0.3, bounce = 0.2;
  bool isSensor = false;
  CollisionFilter filter;
};

enum class BodyType { Static, Dynamic, Kinematic };

struct BodyDef {
  BodyType type = BodyType::Dynamic;
  double gravityScale = 1;
  bool isFixedRotation = false;
  // Empty: the object's own outline, made of `whole` (its shape is ignored): a line's
  // segments for a Line, else a box of the object's width() x height().
  std::vector<FixtureDef> fixtures;
  FixtureDef whole;
  // For a body of sensors only: a broad phase of the bridge's own holds one box around all
  // its pieces in place of a proxy a piece in Box2D's, pairs that no two of their pieces could
  // make are dropped before anything else, and the pieces of two such bodies are tested
  // against each other (as Box2D tests two sensors) only while their boxes touch. The
  // overlaps reported are the same as with a fixture a piece, and so are the body's mass and
  // motion. Such a body meets only bodies built the same way.
  bool oneProxy = false;
};

// Two bodies start or stop overlapping.
enum class ContactPhase { Began, Ended };

// What a listener hears of a contact, with the two sides as Side: the world's own listeners
// get the display objects that carry the bodies; a layer that keeps its own records of
// bodies over the world reports them the same way, naming its records.
template <class Side>
struct CollisionEventOf {
  ContactPhase phase = ContactPhase::Began;
  std::shared_ptr<Side> self, other;
  int selfElement = 0, otherElement = 0;  // 1-based fixture indices
};
using CollisionEvent = CollisionEventOf<DisplayObject>;

using CollisionListener = std::function<void(CollisionEvent&)>;

class Physics {
 public:
  Physics();
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // The world steps once a tick only while started.
  void start() { running_ = true; }
  void pause() { running_ = false; }
  // Ends the simulation: every body, listener and queued event goes; start() begins afresh.
  void stop() {
    clear();
    running_ = false;
  }
  bool isRunning() const { return running_; }
  void setGravity(double gx, double gy);  // m/s^2, y down; default (0, 8)
  Point gravity() const;

  // Replaces an existing body on the object. False (and logged) when no fixture is usable;
  // a bad fixture alone is skipped and keeps its element number unused.
  bool addBody(const std::shared_ptr<DisplayObject>& obj, const BodyDef& def);
  bool removeBody(const std::shared_ptr<DisplayObject>& obj);
  bool removeBody(DisplayObject* obj);
  bool hasBody(const DisplayObject* obj) const;
  std::size_t bodyCount() const { return bodies_.size(); }

  // Listeners stay on the object across body rebuilds.
  ListenerId addCollisionListener(const std::shared_ptr<DisplayObject>& obj, CollisionListener fn);
  void removeCollisionListener(const DisplayObject* obj, ListenerId id);
  void removeCollisionListeners(const DisplayObject* obj);

  // Points per second.
  void setLinearVelocity(const DisplayObject* obj, double vx, double vy);
  Point linearVelocity(const DisplayObject* obj) const;
  void setGravityScale(const DisplayObject* obj, double scale);

  // One tick: follow the objects, step 1/30 s, move the objects, deliver the events.
  // Paused, it only drops bodies of removed objects and delivers what is queued.
  void tick();
  void step();  // as tick, whether started or not

  // Drops every body, listener and queued event (the world and its gravity stay).
  void clear();

  class ContactRelay;  // Box2D's contact listener; defined in physics.cpp
  struct Record;       // one body; defined in physics.cpp
  struct BoxPairs;     // the broad phase of one-proxy bodies; defined in physics.cpp

 private:
  struct Queued {
    bool began;
    std::shared_ptr<DisplayObject> a, b;
    int elemA, elemB;
  };
  using ListenerListPtr = std::shared_ptr<ListenerList<CollisionListener>>;

  Record* find(const DisplayObject* obj) const;
  void destroy(std::map<const DisplayObject*, std::unique_ptr<Record>>::iterator it);
  void keep(std::unique_ptr<Record> rec);
  void sweep();
  void syncIn();
  void syncOut();
  void deliver();
  bool buildOneProxy(Record& rec, const BodyDef& def);
  void boxesMeet();
  void endPairsOf(Record& r);
  void queue(bool began, Record* a, int elemA, Record* b, int elemB);
  void dispatchTo(const std::shared_ptr<DisplayObject>& self, const std::shared_ptr<DisplayObject>& other, bool began,
                  int selfElem, int otherElem);

  std::unique_ptr<b2World> world_;
  std::unique_ptr<ContactRelay> relay_;
  std::unique_ptr<BoxPairs> boxPairs_;
  std::map<const DisplayObject*, std::unique_ptr<Record>> bodies_;
  // The same bodies by creation order: every pass over them goes this way, never by address.
  std::map<std::uint64_t, Record*> inOrder_;
  std::uint64_t nextOrder_ = 0;
  std::map<const DisplayObject*, std::pair<std::weak_ptr<DisplayObject>, ListenerListPtr>> listeners_;
  std::vector<Queued> queue_;
  bool running_ = false, delivering_ = false;
};

// The game's world, registered with the runtime on first use (stepped after every tick).
Physics& physics();

}  // namespace engine
