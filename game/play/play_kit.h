// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small building blocks the actors of a level share: the play area record, overlap bodies
// with game tags, the audio operations and the level records as JSON.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/runtime.h"
#include "engine/display/group.h"
#include "engine/physics/physics.h"
#include "game/support/anim.h"
#include "game/support/audio_channels.h"
#include "game/support/scene_clock.h"
#include "game/play/fish_table.h"
#include "game/play/level_data.h"
#include "engine/display/image.h"

namespace game {

class MyFish;
class BootFish;
class SanvatEmitter;
class BubbleEmitter;

// ---------------------------------------------------------------------------------------
// Overlap bodies. Every body of the game is a sensor, so what the actors need of physics
// is which pieces of two bodies overlap and when that starts or ends. The overlaps come from
// the engine's Box2D world. Bodies follow their display object: its position (and rotation)
// in its parent, mapped to the canvas, so objects under different groups meet where they show.

struct Body;

// Two bodies start or stop overlapping: the engine's event, naming the game's bodies.
using BodyCollision = engine::CollisionEventOf<Body>;

struct BodyPiece {
  std::vector<double> shape;     // x, y, ... around the object's position (already scaled)
  std::optional<double> radius;  // a circle in place of the polygon
  std::string id;                // pe_fixture_id: "1" mouth, "2" body ("" for others)
};

// Game tags, shared by an actor and every body it builds (a turn or a growth rebuilds the
// body, the tags stay).
struct BodyTags {
  std::string type, name;
  int groupIndex = 1;
  int levelFish = 0;
  bool hasEat = false;
  bool isProtected = false;
};

struct Body : std::enable_shared_from_this<Body> {
  std::weak_ptr<engine::DisplayObject> obj;    // what the body follows
  std::weak_ptr<engine::DisplayObject> owner;  // the actor it belongs to
  std::shared_ptr<BodyTags> tags = std::make_shared<BodyTags>();
  bool isStatic = false;
  // As a physics filter group: two bodies of the same negative group never meet (school
  // fish of one size cannot eat each other, so they need not be compared).
  int filterGroup = 0;
  // Body pieces never meet body pieces, save the player's fish and a fish that kills by a
  // mere touch (a hazard angel fish). Set before the body's first step.
  enum class Touch { None, Player, Killer };
  Touch touch = Touch::None;
  std::vector<BodyPiece> pieces;
  std::function<void(BodyCollision&)> onCollision;  // empty: not listening
  bool alive = true;
  std::uint32_t uid = 0;  // changes when the pieces change

  std::string pieceId(int element) const {
    if (element < 1 || element > static_cast<int>(pieces.size())) return "";
    return pieces[static_cast<size_t>(element - 1)].id;
  }

  // The world's own: the stand-in that carries the engine body at the object's canvas place
  // (null while the object is off stage or the body waits to be rebuilt), and what that
  // engine body was built from.
  std::shared_ptr<engine::DisplayObject> proxy;
  bool builtStatic = false;
  int builtGroup = 0;
  double builtScale = 1;
};

class BodyWorld {
 public:
  std::shared_ptr<Body> add(const std::shared_ptr<engine::DisplayObject>& obj, std::vector<BodyPiece> pieces);
  void remove(const std::shared_ptr<Body>& b);  // no events; safe inside a handler
  // New pieces for a body (a turn, a growth): its overlaps start afresh at the next step.
  void setPieces(const std::shared_ptr<Body>& b, std::vector<BodyPiece> pieces);
  void start() {
    running_ = true;
    ensureStepping();
  }
  void pause() { running_ = false; }
  bool isRunning() const { return running_; }
  // One step of the engine's world: new overlaps are reported "began", lost ones "ended",
  // after the step. Two pieces of the same kind ("1" and "1", "2" and "2") are never reported,
  // but for the body pieces of the player's fish and of a killer by touch.
  void step();
  std::size_t count() const;
  const std::vector<std::shared_ptr<Body>>& all() const { return bodies_; }
  // Bodies built from now on put one box into the broad phase (the default) or one proxy a
  // piece; the overlaps reported are the same either way, which is what this is here to show.
  void setOneProxyPerBody(bool on) { oneProxy_ = on; }
  void clear();
  // The runtime is going: its physics goes with it, so the bodies are only forgotten.
  void onShutdown();
  // A new game: no bodies, ids from 1 again, paused, one box a body.
  void reset();

 private:
  void ensureStepping();
  void place(Body& b);
  void build(Body& b, double scale);
  static void drop(Body& b);
  // What the engine reported to one side, held until its step is over: the engine's order
  // follows object addresses, so the reports go out sorted by body ids and pieces to keep a
  // seeded run the same every time.
  struct Heard {
    BodyCollision event;
    std::uint32_t selfUid, otherUid;  // the bodies' pieces when it was heard (a rebuild changes them)
  };
  void hear(const std::shared_ptr<Body>& self, const engine::CollisionEvent& ev);
  void deliver();
  std::vector<Heard> heard_;
  std::vector<std::shared_ptr<Body>> bodies_;
  std::uint32_t nextId_ = 1;
  bool running_ = false, registered_ = false;
  bool oneProxy_ = true;
};

BodyWorld& bodies();

// Builds pieces from the outline of a fish type at a scale; a negative xScale mirrors.
std::vector<BodyPiece> fishPieces(const std::string& physicName, double xScale, double yScale);

// ---------------------------------------------------------------------------------------
// Large fish (sharks, angel fish): what the level and the player's fish call on them. The
// large-fish module registers a maker; without one a level simply has none.

class PlayArea;

// A fish of the catalogue on the display: its row, its frames, its body and the tags that
// body carries.
class CatalogueFish : public engine::Group {
 public:
  std::shared_ptr<libMovie::Anim> obj;
  std::shared_ptr<Body> body;
  std::shared_ptr<BodyTags> tags = std::make_shared<BodyTags>();
  const classFish::Row* row = nullptr;
  std::string physicName;
  classFish::Scale size;
  bool isLeft = true;

  // An overlap of the body with another (its began and its ended), while listening.
  virtual void onCollision(BodyCollision& /*e*/) {}

 protected:
  // On: the body's overlaps reach onCollision for as long as the fish lives; off: none do.
  void listen(bool on);
  bool listening_ = false;
};

// Sharks and angel fish, as the level's large-fish list runs them.
class LargeFish : public CatalogueFish {
 public:
  virtual void run() {}
  virtual void stop() {}
  virtual void pause() {}
  virtual void resume() {}
  virtual void removeFish() { removeSelf(); }
  std::string largeType;  // "shark" or "tienca": the entry's type, set by the level
};

// entry: a FishLarge entry ("shark" or "tienca") or the bonus "tienca" of Sanvat (bonus
// true). Returns null to leave the actor out.
using LargeFishMaker = std::function<std::shared_ptr<LargeFish>(const levelData::LevelActor& entry,
                                                                const std::shared_ptr<PlayArea>& area, bool bonus)>;
void setLargeFishMaker(LargeFishMaker maker);
const LargeFishMaker& largeFishMaker();

// ---------------------------------------------------------------------------------------
// The play area: `groupGame` of a level (or the menu's aquarium). Its x and y are the camera.

class PlayArea : public engine::Group {
 public:
  static std::shared_ptr<PlayArea> create(const std::shared_ptr<engine::Group>& parent);
  std::shared_ptr<engine::Image> background;
  double bgW = 800, bgH = 480;  // displayed size of the background (screen size without one)
  std::shared_ptr<engine::Group> groupFish, groupFront;
  std::shared_ptr<MyFish> myFish;
  std::vector<std::shared_ptr<BootFish>> bootFish;    // position = id - 1
  std::vector<std::shared_ptr<LargeFish>> FishLarge;  // sharks and angel fish
  std::vector<std::shared_ptr<SanvatEmitter>> Sanvat;
  std::shared_ptr<LargeFish> bonusAngel;
  std::shared_ptr<BubbleEmitter> bubbles1, bubbles2;  // the level's two bubble columns (botnuoc)
  std::shared_ptr<SanvatEmitter> upReward;
  const levelData::Level* levelRecord = nullptr;  // the level's definition in the level table
  // The timers and tweens of the level and its actors: they pause with the level and end
  // with it. The level scene puts its own clock here; an area made alone has one of its own.
  std::shared_ptr<SceneClock> clock = std::make_shared<SceneClock>();

  // Everything the area holds that moves (the fish, the large fish and the bonus angel, the
  // pickup emitters and the bonus lives) holds still, and goes on again.
  void pauseActors();
  void resumeActors();
};

// The clock of the area's level, or null once the area is gone.
SceneClock* levelClock(const std::weak_ptr<PlayArea>& area);
// Hands the handle to the clock of the area's level and returns it. With the area gone (its
// level has ended) the handle is cancelled at once.
std::shared_ptr<engine::Timer> keepInLevel(const std::weak_ptr<PlayArea>& area, std::shared_ptr<engine::Timer> t);
std::shared_ptr<engine::Tween> keepInLevel(const std::weak_ptr<PlayArea>& area, std::shared_ptr<engine::Tween> t);
// A frame animation that pauses with the level (with the area gone it is stopped).
void keepInLevel(const std::weak_ptr<PlayArea>& area, const std::shared_ptr<libMovie::Anim>& anim);

// ---------------------------------------------------------------------------------------
// Audio: the operations of classControl over the channels it names.

using classControl::decreaseVolume;
using classControl::increaseVolume;
using classControl::loadSound;
using classControl::pauseAudio;
using classControl::playAudio;
using classControl::releaseSound;
using classControl::resumeAudio;
using classControl::soundTouch;
using classControl::stopAudio;

// ---------------------------------------------------------------------------------------
// The number of levels (the level records themselves: levelData::get).
int levelCount();

// A whole number from a to b inclusive.
int rnd(int a, int b);
// The two log lines of a refused record, then one naming the record and what it lacks
// ("BootFish: no score").
void logIncomplete(std::string_view record, std::string_view lack);

}  // namespace game
