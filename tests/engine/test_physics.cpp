// SPDX-License-Identifier: GPL-3.0-or-later
// The physics bridge: bodies following their objects, sensor events and their elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/group.h"
#include "engine/display/shapes.h"
#include "engine/physics/physics.h"

using namespace engine;

namespace {

// Drives the physics world through its public calls: objects get bodies, the world ticks, and
// listeners record what they hear as rows for the test to check. Data runs both ways, since a tick
// carries positions set by the test into the bodies and writes gravity's movement back to the
// objects. The usual order is therefore to move or remove something, tick, then read the rows.
// Element numbers count from 1 in the order the fixtures are listed. Near the end one script is
// played twice, with ordinary fixtures and with one-proxy bodies, and the two transcripts are
// compared.
struct Seen {
  ContactPhase phase;
  DisplayObject* other;
  int self, otherElem;
};

// As a sensor the piece reports overlaps but pushes nothing, so bodies can pass through each other
// and both the beginning and the end of a contact can be seen.
FixtureDef sensor(FixtureShape shape) {
  FixtureDef f;
  f.shape = std::move(shape);
  f.density = 0;
  f.friction = 0;
  f.bounce = 0;
  f.isSensor = true;
  return f;
}

// The centre is relative to the object's origin: square(0, -200, 10) covers x -10 to 10 and y -210
// to -190.
PolygonShape square(double cx, double cy, double half) {
  return {{cx - half, cy - half, cx + half, cy - half, cx + half, cy + half, cx - half, cy + half}};
}

// The bodies are dynamic because Box2D makes no contact between two static ones. With the default
// gravity scale of 0 they stay where the test puts them.
BodyDef dynamicSensors(std::vector<FixtureDef> fixtures, double gravityScale = 0) {
  BodyDef d;
  d.type = BodyType::Dynamic;
  d.gravityScale = gravityScale;
  d.fixtures = std::move(fixtures);
  return d;
}

// The mouth and body pieces of the first fish outline, head on the left.
const std::vector<double> kMouth = {-73, 41, -93, 17, -94, -2, -87, -18, -75, -29, -34, 4, -39, 29, -52, 45};
// Listed second, this is element 2. It spans x -72 to 66, while the mouth reaches out to -94, so a
// small target near x = -80 can touch only the mouth.
const std::vector<double> kBody = {20, 37, -9, 51, -46, 48, -72, -23, -44, -37, -6, -37, 25, -21, 66, 10};

// Flips the x values, which sit at the even indexes. The points keep their order, so the winding
// is reversed and addBody() has to accept outlines that run either way round.
std::vector<double> mirrored(std::vector<double> pts) {
  for (std::size_t i = 0; i < pts.size(); i += 2) pts[i] = -pts[i];
  return pts;
}

class PhysicsTest : public ::testing::Test {
 protected:
  // The runtime is reset first so that the stage starts empty. This world belongs to the test and
  // is stepped by ticks(), apart from the shared one that physics() returns.
  void SetUp() override {
    rt().reset();
    world_ = std::make_unique<Physics>();
    world_->start();
  }
  void TearDown() override {
    world_.reset();
    rt().reset();
  }
  // Without a parent the group goes on the stage, which the removal tests depend on when they take
  // it off again with removeSelf().
  std::shared_ptr<Group> object(double x, double y, const std::shared_ptr<Group>& parent = nullptr) {
    auto g = Group::create(parent);
    g->x = x;
    g->y = y;
    return g;
  }
  // The listener holds a reference to the vector, so the vector must outlive every tick that can
  // deliver to it. The other object is kept as a bare pointer, for comparing only.
  void listen(const std::shared_ptr<DisplayObject>& obj, std::vector<Seen>& into) {
    world_->addCollisionListener(obj, [&into](CollisionEvent& e) {
      into.push_back({e.phase, e.other.get(), e.selfElement, e.otherElement});
    });
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) world_->tick();
  }
  std::unique_ptr<Physics> world_;
};

// The unused pieces sit far off so that a wrong element number shows. With a at x = 420 its
// element 2 covers x 410 to 430 and b's element 3 covers 420 to 440, both at y 90 to 110; the
// other pieces touch nothing.
TEST_F(PhysicsTest, AMovedSensorReportsBothElementsOnBeganAndEnded) {
  auto a = object(100, 100);
  auto b = object(400, 100);
  // a: element 2 is the one that will touch; b: element 3.
  world_->addBody(a, dynamicSensors({sensor(square(0, -200, 10)), sensor(square(0, 0, 10))}));
  world_->addBody(
      b, dynamicSensors({sensor(CircleShape{5, 0, 200}), sensor(square(0, -150, 10)), sensor(square(30, 0, 10))}));
  std::vector<Seen> seenA, seenB;
  listen(a, seenA);
  listen(b, seenB);
  ticks(3);
  EXPECT_TRUE(seenA.empty());

  a->x = 420;  // game code moves the object; the body follows before the step
  ticks(1);
  ASSERT_EQ(seenA.size(), 1u);
  EXPECT_EQ(seenA[0].phase, ContactPhase::Began);
  EXPECT_EQ(seenA[0].other, b.get());
  EXPECT_EQ(seenA[0].self, 2);
  EXPECT_EQ(seenA[0].otherElem, 3);
  ASSERT_EQ(seenB.size(), 1u);
  EXPECT_EQ(seenB[0].other, a.get());
  EXPECT_EQ(seenB[0].self, 3);
  EXPECT_EQ(seenB[0].otherElem, 2);
  EXPECT_DOUBLE_EQ(a->x, 420) << "a body moved by its object leaves the object's value exact";

  ticks(5);
  EXPECT_EQ(seenA.size(), 1u) << "a lasting overlap is reported once";

  // Back at 100 the two are 300 apart again, so a single tick must bring the end, with the same
  // element numbers as the beginning.
  a->x = 100;
  ticks(1);
  ASSERT_EQ(seenA.size(), 2u);
  EXPECT_EQ(seenA[1].phase, ContactPhase::Ended);
  EXPECT_EQ(seenA[1].self, 2);
  EXPECT_EQ(seenA[1].otherElem, 3);
  ASSERT_EQ(seenB.size(), 2u);
  EXPECT_EQ(seenB[1].phase, ContactPhase::Ended);
  EXPECT_EQ(seenB[1].self, 3);
}

TEST_F(PhysicsTest, AMirroredOutlineHitsWhereTheMirroredArtIs) {
  struct Case {
    bool mirror;
    double targetX;
    int element;  // 0: no contact
  };
  for (Case c : {Case{false, -80, 1}, Case{false, 80, 0}, Case{true, 80, 1}, Case{true, -80, 0}}) {
    SCOPED_TRACE(std::string(c.mirror ? "mirrored" : "plain") + " target at " + std::to_string(c.targetX));
    // Each case reuses the same spots, and the earlier groups are still on the stage. Left in
    // place, their bodies would add contacts and spoil the count of one.
    world_->clear();
    auto fish = object(300, 200);
    // Seen from the fish the target is at (-80, -5) or (80, -5) with radius 3. At x = -80 the
    // plain mouth runs from about y -24 to 33, so it is hit; at x = 80 the plain body ends at 66,
    // short of the circle's edge at 77.
    auto target = object(300 + c.targetX, 195);
    auto mouth = c.mirror ? mirrored(kMouth) : kMouth;
    auto body = c.mirror ? mirrored(kBody) : kBody;
    ASSERT_TRUE(world_->addBody(fish, dynamicSensors({sensor(PolygonShape{mouth}), sensor(PolygonShape{body})})));
    ASSERT_TRUE(world_->addBody(target, dynamicSensors({sensor(CircleShape{3, 0, 0})})));
    std::vector<Seen> seen;
    listen(fish, seen);
    ticks(2);
    if (c.element == 0) {
      EXPECT_TRUE(seen.empty());
    } else {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].self, c.element);
      EXPECT_EQ(seen[0].other, target.get());
    }
  }
}

TEST_F(PhysicsTest, ABodyRebuiltInsideAHandlerKeepsReportingCorrectly) {
  // Both share one spot, where the prey's circle reaches 10 from the origin. The mouth comes no
  // nearer than 34, mirrored or not, so only the body piece, element 2, can touch.
  auto fish = object(200, 200);
  auto prey = object(200, 200);
  world_->addBody(fish, dynamicSensors({sensor(PolygonShape{kMouth}), sensor(PolygonShape{kBody})}));
  world_->addBody(prey, dynamicSensors({sensor(CircleShape{10, 0, 0})}));
  std::vector<Seen> seenPrey;
  listen(prey, seenPrey);
  int turns = 0;
  world_->addCollisionListener(fish, [&](CollisionEvent& e) {
    // The counter limits this to one rebuild; without it, a "began" from the new body could start
    // another.
    if (e.phase == engine::ContactPhase::Began && turns == 0) {
      ++turns;  // a turn: the outline is replaced at once, mirrored
      world_->removeBody(fish);
      world_->addBody(fish,
                      dynamicSensors({sensor(PolygonShape{mirrored(kMouth)}), sensor(PolygonShape{mirrored(kBody)})}));
    }
  });
  // The spare ticks give a repeated or stray event time to turn up before the count of three is
  // checked.
  ticks(10);
  // The old body's contact ended when it went, the new one began on the next step: never two
  // "began" in a row for the same pair.
  ASSERT_EQ(seenPrey.size(), 3u);
  EXPECT_EQ(seenPrey[0].phase, ContactPhase::Began);
  EXPECT_EQ(seenPrey[1].phase, ContactPhase::Ended);
  EXPECT_EQ(seenPrey[2].phase, ContactPhase::Began);
  EXPECT_EQ(seenPrey[2].otherElem, 2) << "the body piece of the rebuilt outline";
  fish->x = 600;
  ticks(1);
  ASSERT_EQ(seenPrey.size(), 4u);
  EXPECT_EQ(seenPrey[3].phase, ContactPhase::Ended);
}

TEST_F(PhysicsTest, GravityMovesADynamicCircleByTheExpectedDistance) {
  auto area = object(0, 200);  // positions are in the parent's coordinates
  struct Case {
    double scale;
  };
  for (Case c : {Case{1}, Case{0.8}, Case{0}}) {
    SCOPED_TRACE("gravity scale " + std::to_string(c.scale));
    world_->clear();
    // The ball starts at y = 10 in the area and 210 on the stage. A result written back in stage
    // coordinates would be 200 out.
    auto ball = object(50, 10, area);
    world_->addBody(ball, dynamicSensors({sensor(CircleShape{8, 0, 0})}, c.scale));
    const int n = 30;
    ticks(n);
    // Box2D's integrator: v += g dt, then x += v dt, each tick: d = g dt^2 n(n + 1) / 2.
    double g = 8 * kPointsPerMetre * c.scale, dt = 1.0 / 30;
    EXPECT_NEAR(ball->y, 10 + g * dt * dt * n * (n + 1) / 2, 0.01);
    EXPECT_DOUBLE_EQ(ball->x, 50);
  }
}

TEST_F(PhysicsTest, StaticLineSensorsMeetFallingBodies) {
  // A boundary line: the body takes the line's own segment.
  auto floor = Line::create(nullptr, {-100, 300, 900, 300});
  BodyDef line;
  line.type = BodyType::Static;
  // The fixture list stays empty; `whole` supplies the sensor settings, and its circle is only a
  // filler.
  line.whole = sensor(CircleShape{});
  ASSERT_TRUE(world_->addBody(floor, line));
  auto star = object(400, 250);
  world_->addBody(star, dynamicSensors({sensor(CircleShape{10, 0, 0})}, 1));
  std::vector<Seen> seen;
  listen(star, seen);
  // The star's radius is 10 and the line is at y = 300, so contact begins near y = 290 and ends
  // near 310. Sixty ticks carry the star well past both, since the sensor line does not hold it
  // up.
  ticks(60);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].phase, ContactPhase::Began);
  EXPECT_EQ(seen[0].other, floor.get());
  EXPECT_EQ(seen[1].phase, ContactPhase::Ended);
  EXPECT_GT(star->y, 310);
}

TEST_F(PhysicsTest, FiltersDecideWhichPiecesMeet) {
  struct Case {
    const char* what;
    // The values are category, mask and group, in that order.
    CollisionFilter a, b;
    bool meet;
  };
  // Box2D looks at the group first: a shared positive group meets and a shared negative one does
  // not, whatever the masks say. Otherwise each mask must include the other's category. In the
  // second case 0xFFFE & 1 is 0, so one side's refusal is enough.
  for (const Case& c :
       {Case{"defaults", {}, {}, true}, Case{"mask leaves the category out", {1, 0xFFFF, 0}, {2, 0xFFFE, 0}, false},
        Case{"same negative group", {1, 0xFFFF, -3}, {1, 0xFFFF, -3}, false},
        Case{"same positive group overrides masks", {1, 0, 2}, {1, 0, 2}, true}}) {
    SCOPED_TRACE(c.what);
    world_->clear();
    auto a = object(100, 100);
    auto b = object(100, 100);
    FixtureDef fa = sensor(CircleShape{10, 0, 0}), fb = sensor(CircleShape{10, 0, 0});
    fa.filter = c.a;
    fb.filter = c.b;
    world_->addBody(a, dynamicSensors({fa}));
    world_->addBody(b, dynamicSensors({fb}));
    std::vector<Seen> seen;
    listen(a, seen);
    ticks(2);
    EXPECT_EQ(!seen.empty(), c.meet);
  }
}

TEST_F(PhysicsTest, BadPolygonsAreRefusedWithALogLine) {
  std::vector<std::string> lines;
  setLogSink([&](const std::string& l) { lines.push_back(l); });
  auto obj = object(100, 100);
  struct Case {
    const char* what;
    std::vector<double> pts;
  };
  std::vector<double> nine;
  // The points zigzag between y 0 and 10, so they are neither in a row nor on one spot. It is
  // their number that counts here, one more than Box2D's usual limit of 8.
  for (int i = 0; i < 9; ++i) nine.insert(nine.end(), {10.0 * i, i % 2 ? 10.0 : 0.0});
  for (const Case& c :
       {Case{"two points", {0, 0, 10, 0}}, Case{"nine points", nine}, Case{"odd count", {0, 0, 10, 0, 10}},
        Case{"in a row", {0, 0, 10, 0, 20, 0}}, Case{"on one spot", {5, 5, 5, 5, 5, 5}}, Case{"empty", {}}}) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so that every bad outline has to produce a log line of its own.
    lines.clear();
    EXPECT_FALSE(world_->addBody(obj, dynamicSensors({sensor(PolygonShape{c.pts})})));
    EXPECT_FALSE(world_->hasBody(obj.get()));
    EXPECT_FALSE(lines.empty());
  }
  // The sink refers to the local `lines`, so it must be taken out before that vector goes.
  setLogSink(nullptr);

  // A bad piece beside a good one: the body is made, and the good piece keeps its number.
  auto other = object(100, 100);
  world_->addBody(other, dynamicSensors({sensor(CircleShape{5, 0, 0})}));
  setLogSink([](const std::string&) {});
  // The two-point piece is refused but still takes number 1, so the square is heard as element 2.
  ASSERT_TRUE(world_->addBody(obj, dynamicSensors({sensor(PolygonShape{{0, 0, 1, 1}}), sensor(square(0, 0, 10))})));
  setLogSink(nullptr);
  std::vector<Seen> seen;
  listen(obj, seen);
  ticks(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].self, 2);
}

TEST_F(PhysicsTest, RemovedObjectsLoseTheirBodiesAndHearNothingMore) {
  auto hunter = object(100, 100);
  auto prey = object(100, 100);
  auto bystander = object(100, 100);
  for (auto& o : {hunter, prey, bystander}) world_->addBody(o, dynamicSensors({sensor(CircleShape{10, 0, 0})}));
  std::vector<Seen> seenHunter, seenPrey;
  listen(prey, seenPrey);
  // The first event the hunter hears removes the prey: the prey's own queued events are
  // then not delivered.
  world_->addCollisionListener(hunter, [&](CollisionEvent& e) {
    seenHunter.push_back({e.phase, e.other.get(), e.selfElement, e.otherElement});
    // The hunter also hears the bystander, and the parent check lets the removal happen only once:
    // after removeSelf() the prey has no parent.
    if (e.phase == engine::ContactPhase::Began && prey->parent().lock()) {
      prey->removeSelf();
      world_->removeBody(prey);
    }
  });
  ticks(1);
  EXPECT_FALSE(world_->hasBody(prey.get()));
  // Whether the prey or the hunter is told first is left open, so one event before the removal is
  // allowed.
  EXPECT_TRUE(seenPrey.empty() || seenPrey.size() == 1u) << "only what came before the removal";
  std::size_t preyHeard = seenPrey.size();

  // Leaving the stage, or being destroyed, removes the body at the next step; the others
  // hear "ended" from an object that is still there to hand over.
  bystander->removeSelf();
  // No removeBody() call here: the tick itself has to notice that the object has left the stage.
  ticks(1);
  EXPECT_FALSE(world_->hasBody(bystander.get()));
  bool heardBystanderEnd = false;
  for (auto& s : seenHunter) heardBystanderEnd |= s.phase == engine::ContactPhase::Ended && s.other == bystander.get();
  EXPECT_TRUE(heardBystanderEnd);

  auto gone = object(100, 100);
  world_->addBody(gone, dynamicSensors({sensor(CircleShape{10, 0, 0})}));
  std::vector<Seen> seenGone;
  listen(gone, seenGone);
  ticks(1);
  // Only the hunter still has a body at this spot, hence exactly one "began".
  ASSERT_EQ(seenGone.size(), 1u);
  gone->removeSelf();
  // This drops the test's own reference after the stage has let go. The body must still be cleaned
  // up, leaving the hunter's alone, and the listener must hear no "ended".
  gone.reset();
  ticks(2);
  EXPECT_EQ(world_->bodyCount(), 1u);
  EXPECT_EQ(seenGone.size(), 1u);
  EXPECT_EQ(seenPrey.size(), preyHeard);
}

TEST_F(PhysicsTest, PausedWorldsStandStill) {
  auto ball = object(100, 100);
  auto target = object(100, 160);
  world_->addBody(ball, dynamicSensors({sensor(CircleShape{5, 0, 0})}, 1));
  world_->addBody(target, dynamicSensors({sensor(CircleShape{5, 0, 0})}));
  std::vector<Seen> seen;
  listen(ball, seen);
  world_->pause();
  ticks(60);
  EXPECT_DOUBLE_EQ(ball->y, 100);
  EXPECT_TRUE(seen.empty());
  world_->start();
  // The circles touch once the ball has fallen 50, from y = 100 to 150. Thirty ticks at full
  // gravity take it beyond the target's centre at 160.
  ticks(30);
  EXPECT_GT(ball->y, 160);
  EXPECT_FALSE(seen.empty());
}

TEST_F(PhysicsTest, TheSharedWorldStepsAfterEveryTick) {
  Physics& p = physics();
  p.setGravity(0, 8);
  p.start();
  auto ball = object(10, 0);
  p.addBody(ball, dynamicSensors({sensor(CircleShape{5, 0, 0})}, 1));
  // Only the runtime is ticked, so any movement shows that it steps the shared world itself.
  for (int i = 0; i < 30; ++i) rt().tick();
  // 124 is 240 * 465 / 900, the sum from the gravity test with a pull of 240 points per second
  // squared.
  EXPECT_NEAR(ball->y, 124, 0.05);
  rt().reset();
  // physics() is asked again rather than using `p`, which was taken before the reset.
  EXPECT_EQ(physics().bodyCount(), 0u) << "a reset starts a fresh world";
}

}  // namespace

namespace {

// A short scripted run of three bodies, each with pieces of several kinds: which overlaps
// each hears, tick by tick, as "tick phase self-element other other-element".
std::vector<std::string> scriptedRun(bool oneProxy) {
  rt().reset();
  Physics world;
  world.start();
  std::vector<std::string> heard;
  long tick = 0;
  auto make = [&](const std::string& name, double x, double y, std::vector<FixtureDef> pieces, BodyType type) {
    auto o = Group::create();
    o->name = name;
    o->x = x;
    o->y = y;
    BodyDef d = dynamicSensors(std::move(pieces));
    d.type = type;
    d.oneProxy = oneProxy;
    world.addBody(o, d);
    // `tick` is held by reference so that each line carries the tick in progress; `name` is copied
    // because it has to outlast this call.
    world.addCollisionListener(o, [&heard, &tick, name](CollisionEvent& e) {
      heard.push_back(std::to_string(tick) + " " + (e.phase == ContactPhase::Began ? "began" : "ended") + " " + name +
                      ":" + std::to_string(e.selfElement) + " " + e.other->name + ":" + std::to_string(e.otherElement));
    });
    return o;
  };
  FixtureDef mouth = sensor(PolygonShape{kMouth});
  // Mouths carry category 2 and mask it out (0xFFFD), and bodies do the same with 4 (0xFFFB).
  // Mouth meets body, but never mouth with mouth or body with body.
  mouth.filter = {0x2, 0xFFFF & ~0x2, 0};
  FixtureDef body = sensor(PolygonShape{kBody});
  body.filter = {0x4, 0xFFFF & ~0x4, 0};
  auto a = make("a", 0, 0, {mouth, body, sensor(CircleShape{6, 40, 0})}, BodyType::Dynamic);
  auto b = make("b", 300, 0, {body, mouth, sensor(EdgeShape{-20, 30, 20, 30})}, BodyType::Dynamic);
  auto wall = make("wall", 150, 200, {sensor(EdgeShape{-200, 0, 200, 0}), sensor(square(0, -20, 8))}, BodyType::Static);
  for (tick = 1; tick <= 120; ++tick) {
    // The paths depend on the tick number alone, so both runs move alike and any difference comes
    // from `oneProxy`. Here x swings between 10 and 290.
    a->x = 150 + 140 * std::sin(tick * 0.11);
    a->y = 120 * std::sin(tick * 0.07);
    b->rotation = tick * 7.0;
    b->y = 100 * std::sin(tick * 0.05 + 1);
    if (tick == 60) b->x = 160;       // in one jump onto a
    if (tick == 90) b->removeSelf();  // off the stage: its body goes, the others hear "ended"
    world.tick();
  }
  (void)wall;
  world.clear();
  rt().reset();
  return heard;
}

}  // namespace

// A one-proxy body hears what its pieces as fixtures would: the same overlaps, elements,
// beginnings and ends (a jump straight onto another, a turn, a static line, the end a
// removal brings); only the order within a tick may differ.
TEST_F(PhysicsTest, AOneProxyBodyReportsWhatItsFixturesWould) {
  auto fixtures = scriptedRun(false);
  auto oneProxy = scriptedRun(true);
  // Two empty transcripts would also be equal, so the script must first prove that it produces
  // enough events.
  EXPECT_GT(fixtures.size(), 20u);
  bool heardRemoval = false;
  // Finds a line that starts with "90 ended" and names b on either side, the end brought by the
  // removal at tick 90.
  for (auto& s : fixtures) heardRemoval |= s.rfind("90 ended", 0) == 0 && s.find(" b:") != std::string::npos;
  EXPECT_TRUE(heardRemoval);
  // This is text order, not tick order, which is enough: both lists only need the same order.
  std::sort(fixtures.begin(), fixtures.end());
  std::sort(oneProxy.begin(), oneProxy.end());
  EXPECT_EQ(fixtures, oneProxy);
}

// A one-proxy body meets only one-proxy bodies.
TEST_F(PhysicsTest, AOneProxyBodyAndAnOrdinaryOneNeverMeet) {
  auto a = object(100, 100);
  // The squares cover x 80 to 120 and 85 to 125 with default filters, so as two ordinary bodies
  // they would meet.
  auto b = object(105, 100);
  BodyDef one = dynamicSensors({sensor(square(0, 0, 20))});
  one.oneProxy = true;
  world_->addBody(a, one);
  world_->addBody(b, dynamicSensors({sensor(square(0, 0, 20))}));
  std::vector<Seen> seen;
  listen(a, seen);
  listen(b, seen);
  ticks(3);
  EXPECT_TRUE(seen.empty());
}
