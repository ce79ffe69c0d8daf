// SPDX-License-Identifier: GPL-3.0-or-later
// The overlap bodies over the engine's physics: where a body stands when its object sits in
// moved or turned groups, which pieces are reported, and what removing, rebuilding, pausing,
// leaving the stage and clearing do to the reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/display/group.h"
#include "game/play/play_kit.h"

using engine::ContactPhase;
using engine::rt;
using game::bodies;
using game::Body;
using game::BodyPiece;

namespace {

struct Seen {
  ContactPhase phase;
  Body* self;
  Body* other;
  int selfElement, otherElement;
};

// A square of side 2h around the object, of one kind.
BodyPiece square(double h, const std::string& id = "") {
  return BodyPiece{{-h, -h, h, -h, h, h, -h, h}, std::nullopt, id};
}
BodyPiece circle(double r, const std::string& id = "") { return BodyPiece{{}, r, id}; }

class PlayBodies : public ::testing::Test {
 protected:
  void SetUp() override {
    rt().reset();
    rt().display().openHeadless();
    bodies().start();
  }
  void TearDown() override {
    held_.clear();
    rt().reset();
  }
  // An object on its own group on the stage, its body recording what it hears.
  std::shared_ptr<Body> body(const std::shared_ptr<engine::Group>& parent, double x, double y,
                             std::vector<BodyPiece> pieces) {
    auto o = engine::Group::create(parent);
    o->x = x;
    o->y = y;
    auto b = bodies().add(o, std::move(pieces));
    listen(b);
    held_.push_back(o);
    return b;
  }
  void listen(const std::shared_ptr<Body>& b) {
    b->onCollision = [this](game::BodyCollision& e) {
      seen.push_back({e.phase, e.self.get(), e.other.get(), e.selfElement, e.otherElement});
    };
  }
  std::shared_ptr<engine::Group> group(double x, double y, double rotation = 0) {
    auto g = engine::Group::create(nullptr);
    g->x = x;
    g->y = y;
    g->rotation = rotation;
    return g;
  }
  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) rt().tick();
  }
  int count(ContactPhase phase) const {
    int n = 0;
    for (auto& s : seen) n += s.phase == phase;
    return n;
  }
  std::vector<Seen> seen;
  std::vector<std::shared_ptr<engine::DisplayObject>> held_;
};

// Bodies meet where their objects show on the canvas, whatever groups hold them: a play area
// that has scrolled, an actor group with its picture at (0, 0) inside, a turned group.
TEST_F(PlayBodies, BodiesMeetWhereTheirObjectsShow) {
  struct Case {
    const char* what;
    double gx, gy, grot;  // group of the first body
    double ax, ay;        // first object in its group
    double bx, by;        // second object, straight on a group at the origin
    bool meet;
  };
  const std::vector<Case> cases = {
      {"both at the origin", 0, 0, 0, 0, 0, 15, 0, true},
      {"far apart", 0, 0, 0, 0, 0, 200, 0, false},
      {"scrolled play area brings them together", -300, 40, 0, 300, -40, 15, 0, true},
      {"same local place, scrolled apart", 500, 0, 0, 0, 0, 0, 0, false},
      {"a turned group carries its child round", 100, 100, 90, 50, 0, 100, 150, true},
      {"a turned group, the child's place unturned", 100, 100, 90, 50, 0, 150, 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    seen.clear();
    auto actorParent = group(c.gx, c.gy, c.grot);
    auto actor = engine::Group::create(actorParent);
    actor->x = c.ax;
    actor->y = c.ay;
    auto pic = engine::Group::create(actor);  // what the body follows, at the actor's origin
    auto a = bodies().add(pic, {square(10)});
    listen(a);
    auto b = body(group(0, 0), c.bx, c.by, {circle(8)});
    tick();
    EXPECT_EQ(count(engine::ContactPhase::Began), c.meet ? 2 : 0);
    bodies().clear();
    actorParent->removeSelf();
  }
}

// A turned object turns its pieces: a long thin bar reaches a point below it only when turned.
TEST_F(PlayBodies, TheObjectsRotationTurnsItsPieces) {
  auto root = group(0, 0);
  auto bar = body(root, 0, 0, {BodyPiece{{-60, -4, 60, -4, 60, 4, -60, 4}, std::nullopt, ""}});
  body(root, 0, 50, {circle(5)});
  tick();
  EXPECT_EQ(count(engine::ContactPhase::Began), 0);
  bar->obj.lock()->rotation = 90;
  tick();
  EXPECT_EQ(count(engine::ContactPhase::Began), 2);
}

// Which pieces two bodies report: mouth on body both ways with 1-based elements, never two
// pieces of one kind, a piece without a kind meets all; a shared negative filter group keeps
// bodies apart, a shared positive one does not let same kinds through. Body on body only
// for the player's fish and a killer by touch, whichever filter groups they have.
TEST_F(PlayBodies, WhichPiecesAreReported) {
  struct Case {
    const char* what;
    std::vector<BodyPiece> a, b;
    int groupA, groupB;
    std::vector<std::pair<int, int>> pairs;  // (a's element, b's element) reported to a
    Body::Touch touchA = Body::Touch::None, touchB = Body::Touch::None;
  };
  using T = Body::Touch;
  const std::vector<Case> cases = {
      {"mouth on body, body on mouth",
       {square(10, "1"), square(10, "2")},
       {square(10, "1"), square(10, "2")},
       0,
       0,
       {{1, 2}, {2, 1}}},
      {"a kindless piece meets both", {circle(10)}, {square(10, "1"), square(10, "2")}, 0, 0, {{1, 1}, {1, 2}}},
      {"same negative group: nothing", {square(10, "1")}, {square(10, "2")}, -3, -3, {}},
      {"different negative groups meet", {square(10, "1")}, {square(10, "2")}, -3, -2, {{1, 1}}},
      {"same positive group, same kinds",
       {square(10, "1"), square(10, "2")},
       {square(10, "2"), square(10, "1")},
       4,
       4,
       {{1, 1}, {2, 2}}},
      {"player's body on a killer's body",
       {square(10, "1"), square(10, "2")},
       {square(10, "2")},
       0,
       0,
       {{1, 1}, {2, 1}},
       T::Player,
       T::Killer},
      {"player and killer in one positive group",
       {square(10, "2")},
       {square(10, "2")},
       4,
       4,
       {{1, 1}},
       T::Killer,
       T::Player},
      {"a killer's body on a plain body", {square(10, "2")}, {square(10, "2")}, 0, 0, {}, T::Killer, T::None},
      {"a killer and a plain body in one positive group",
       {square(10, "2")},
       {square(10, "2")},
       4,
       4,
       {},
       T::None,
       T::Killer},
      {"the player's body on a plain body", {square(10, "2")}, {square(10, "2")}, 0, 0, {}, T::Player, T::None},
      {"two killers", {square(10, "2")}, {square(10, "2")}, 0, 0, {}, T::Killer, T::Killer},
      {"a killer's body still ignores a mouth on mouth",
       {square(10, "1")},
       {square(10, "1")},
       0,
       0,
       {},
       T::Player,
       T::Killer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    seen.clear();
    auto root = group(0, 0);
    auto a = body(root, 0, 0, c.a);
    auto b = body(root, 5, 0, c.b);
    a->filterGroup = c.groupA;
    b->filterGroup = c.groupB;
    a->touch = c.touchA;
    b->touch = c.touchB;
    tick();
    std::vector<std::pair<int, int>> toA, toB;
    for (auto& s : seen) {
      EXPECT_EQ(s.phase, engine::ContactPhase::Began);
      if (s.self == a.get()) toA.push_back({s.selfElement, s.otherElement});
      if (s.self == b.get()) toB.push_back({s.otherElement, s.selfElement});
    }
    std::sort(toA.begin(), toA.end());
    std::sort(toB.begin(), toB.end());
    EXPECT_EQ(toA, c.pairs);
    EXPECT_EQ(toB, c.pairs);
    bodies().clear();
    root->removeSelf();
  }
}

// A small fish's outline scaled down has corners closer than Box2D tells apart; its pieces
// still meet (a two-point rest is a line).
TEST_F(PlayBodies, OutlinesWithCloseCornersStillMeet) {
  auto root = group(0, 0);
  auto a = body(root, 0, 0,
                {BodyPiece{{-3, -3, 3, -3, 3, 3, 3, 3.04, -3, 3}, std::nullopt, "1"},
                 BodyPiece{{3, -3, 3.05, -3, 3, 3}, std::nullopt, ""}});
  body(root, 4, 0, {square(2, "2")});
  tick();
  std::vector<int> elements;
  for (auto& s : seen)
    if (s.self == a.get()) elements.push_back(s.selfElement);
  std::sort(elements.begin(), elements.end());
  EXPECT_EQ(elements, (std::vector<int>{1, 2}));
}

TEST_F(PlayBodies, TwoStaticBodiesNeverMeet) {
  auto root = group(0, 0);
  auto a = body(root, 0, 0, {BodyPiece{{-50, 0, 50, 0}, std::nullopt, ""}});
  auto b = body(root, 0, 0, {square(10)});
  a->isStatic = b->isStatic = true;
  tick(2);
  EXPECT_TRUE(seen.empty());
  b->isStatic = false;  // a line meets a moving body
  tick();
  EXPECT_EQ(count(engine::ContactPhase::Began), 2);
}

// Began once when the overlap starts, ended once when it stops, after the tick's moves.
TEST_F(PlayBodies, BeganAndEndedOnceEach) {
  auto root = group(0, 0);
  auto a = body(root, 0, 0, {square(10)});
  auto b = body(root, 105, 0, {square(10)});
  tick();
  EXPECT_TRUE(seen.empty());
  std::weak_ptr<engine::DisplayObject> wo = b->obj;
  rt().addEnterFrame([wo] {  // moved by the game during the tick
    if (auto o = wo.lock()) o->x -= 10;
  });
  tick(8);  // 105 -> 25: still 5 apart
  EXPECT_TRUE(seen.empty());
  tick();  // 15
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(count(engine::ContactPhase::Began), 2);
  tick(2);  // 5, -5: still overlapping, nothing new
  EXPECT_EQ(seen.size(), 2u);
  tick(3);  // -15, -25, -35: apart from -25
  EXPECT_EQ(count(engine::ContactPhase::Ended), 2);
  EXPECT_EQ(seen.size(), 4u);
}

// Reports of one step go out in the order of the bodies' making and their pieces, each
// contact to the earlier body first, so a seeded run plays the same every time.
TEST_F(PlayBodies, ReportsGoOutInTheOrderOfTheBodies) {
  auto root = group(0, 0);
  auto a = body(root, 0, 0, {square(10, "1"), square(10, "2")});
  auto b = body(root, 5, 0, {square(10, "2")});
  auto c = body(root, -5, 0, {square(10, "1")});
  tick();
  std::vector<std::tuple<Body*, Body*, int, int>> got;
  for (auto& s : seen) got.push_back({s.self, s.other, s.selfElement, s.otherElement});
  const std::vector<std::tuple<Body*, Body*, int, int>> want = {{a.get(), b.get(), 1, 1}, {b.get(), a.get(), 1, 1},
                                                                {a.get(), c.get(), 2, 1}, {c.get(), a.get(), 1, 2},
                                                                {b.get(), c.get(), 1, 1}, {c.get(), b.get(), 1, 1}};
  EXPECT_EQ(got, want);
}

// A handler that removes a body: from then on nothing is heard from or about it, not even
// the rest of that step's reports, nor the end of its contacts.
TEST_F(PlayBodies, RemovingInsideAHandlerSendsNothingMore) {
  auto root = group(0, 0);
  auto a = body(root, 0, 0, {square(10)});
  auto b = body(root, 15, 0, {square(10)});  // touches a and c
  auto c = body(root, 30, 0, {square(10)});
  std::weak_ptr<Body> wb = b;
  size_t removedAt = 0;
  a->onCollision = [&, wb](game::BodyCollision& e) {
    seen.push_back({e.phase, e.self.get(), e.other.get(), e.selfElement, e.otherElement});
    if (auto bb = wb.lock()) {
      bodies().remove(bb);
      removedAt = seen.size();
    }
  };
  tick();
  ASSERT_GT(removedAt, 0u);
  for (size_t i = removedAt; i < seen.size(); ++i) {
    EXPECT_NE(seen[i].self, b.get());
    EXPECT_NE(seen[i].other, b.get());
  }
  EXPECT_FALSE(b->alive);
  EXPECT_EQ(bodies().count(), 2u);
  seen.clear();
  c->obj.lock()->x = 5;  // onto a
  tick(2);
  EXPECT_EQ(count(engine::ContactPhase::Began), 2);
  EXPECT_EQ(count(engine::ContactPhase::Ended), 0);
  for (auto& s : seen) {
    EXPECT_NE(s.self, b.get());
    EXPECT_NE(s.other, b.get());
  }
}

// New pieces start the overlaps afresh: the old ones end unheard, the new ones begin.
TEST_F(PlayBodies, NewPiecesStartOverlapsAfresh) {
  auto root = group(0, 0);
  auto a = body(root, 0, 0, {square(10, "1")});
  auto b = body(root, 5, 0, {square(10, "2")});
  tick();
  EXPECT_EQ(count(engine::ContactPhase::Began), 2);
  seen.clear();
  auto uid = a->uid;
  bodies().setPieces(a, {square(10, "2"), square(10, "1")});
  EXPECT_NE(a->uid, uid);
  tick();
  ASSERT_EQ(seen.size(), 2u);
  for (auto& s : seen) {
    EXPECT_EQ(s.phase, engine::ContactPhase::Began);
    EXPECT_EQ(s.self == a.get() ? s.selfElement : s.otherElement, 2);
  }
  seen.clear();
  bodies().setPieces(a, {square(10, "2")});  // nothing of a kind b can meet
  tick(2);
  EXPECT_TRUE(seen.empty());
}

// Paused, nothing is reported; started again, what changed meanwhile is.
TEST_F(PlayBodies, PauseFreezesReporting) {
  auto root = group(0, 0);
  auto a = body(root, 0, 0, {square(10)});
  auto b = body(root, 5, 0, {square(10)});
  tick();
  EXPECT_EQ(count(engine::ContactPhase::Began), 2);
  bodies().pause();
  EXPECT_FALSE(bodies().isRunning());
  b->obj.lock()->x = 300;
  tick(3);
  EXPECT_EQ(seen.size(), 2u);
  bodies().start();
  tick();
  EXPECT_EQ(count(engine::ContactPhase::Ended), 2);
}

// Off the stage a body takes no part; back on it, it meets afresh.
TEST_F(PlayBodies, OffStageBodiesSitOut) {
  auto root = group(0, 0);
  auto a = body(root, 0, 0, {square(10)});
  auto b = body(root, 5, 0, {square(10)});
  tick();
  seen.clear();
  auto bo = std::static_pointer_cast<engine::DisplayObject>(b->obj.lock());
  bo->removeSelf();
  tick(2);
  EXPECT_TRUE(seen.empty());
  root->insert(bo);
  tick();
  EXPECT_EQ(count(engine::ContactPhase::Began), 2);
  EXPECT_EQ(bodies().count(), 2u);
  held_.clear();
  bo.reset();
  root->removeAll();
  tick();
  EXPECT_EQ(bodies().count(), 0u);  // their objects gone, the bodies go too
}

TEST_F(PlayBodies, ClearEmptiesEverything) {
  auto root = group(0, 0);
  auto a = body(root, 0, 0, {square(10)});
  auto b = body(root, 5, 0, {square(10)});
  tick();
  seen.clear();
  bodies().clear();
  EXPECT_EQ(bodies().count(), 0u);
  EXPECT_FALSE(a->alive);
  EXPECT_FALSE(b->onCollision);
  b->obj.lock()->x = 300;
  tick(2);
  EXPECT_TRUE(seen.empty());
  auto c = body(root, 300, 0, {square(10)});  // the world works on after a clear
  tick();
  EXPECT_TRUE(seen.empty());  // b is not in it any more
  auto d = body(root, 305, 0, {square(10)});
  tick();
  EXPECT_EQ(count(engine::ContactPhase::Began), 2);
}

}  // namespace

// A crowded, seeded run: 160 fish-like bodies of several outlines (polygons, circles, a line,
// pieces of every kind) milling about in a small pool, with groups that keep school fish
// apart or let everything through, some still, some static, some darting across in a tick,
// turning, growing, leaving the stage and coming back. Built with one box a body in the
// broad phase or with one proxy a piece, the world reports the same overlaps in the same
// order, tick for tick.
TEST_F(PlayBodies, OneBoxABodyReportsWhatAProxyAPieceDoes) {
  struct Report {
    long tick;
    int self, other, selfElement, otherElement;
    bool began;
    bool operator==(const Report&) const = default;
  };
  const std::vector<std::vector<BodyPiece>> outlines = {
      {BodyPiece{{-30, -8, -5, -14, 20, -6, 24, 4, 2, 12, -26, 8}, std::nullopt, "2"},
       BodyPiece{{18, -5, 30, -2, 30, 3, 18, 6}, std::nullopt, "1"},
       BodyPiece{{-40, -10, -28, 0, -40, 10}, std::nullopt, ""}},
      {circle(9, "2"), BodyPiece{{6, -4, 16, 0, 6, 4}, std::nullopt, "1"}},
      {square(6, "1"), square(12, "2"), circle(4, "")},
      {BodyPiece{{-20, 0, 20, 0}, std::nullopt, ""}},  // a line
      {BodyPiece{{-12, -12, 14, -9, 10, 12, -15, 8}, std::nullopt, "2"}, circle(5, "1"), circle(3, "1"),
       BodyPiece{{0, -20, 5, -14, -5, -14}, std::nullopt, "2"}, BodyPiece{{-4, 14, 4, 14, 0, 22}, std::nullopt, ""}},
  };
  auto run = [&](bool oneProxy) {
    rt().reset();
    rt().display().openHeadless();
    bodies().setOneProxyPerBody(oneProxy);
    bodies().start();
    std::mt19937 rng(20);
    auto uni = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    std::vector<Report> out;
    long now = 0;
    auto pool = group(40, 20);
    auto turned = group(300, 200, 30);  // a second group, turned, overlapping the first
    struct Fish {
      std::shared_ptr<engine::Group> obj;
      std::shared_ptr<Body> body;
      std::shared_ptr<engine::Group> parent;
      double vx, vy;
      int outline;
    };
    std::vector<Fish> fish;
    auto hearOn = [&](const std::shared_ptr<Body>& b, int index) {
      b->onCollision = [&out, &now, &fish, index](game::BodyCollision& e) {
        int other = -1;
        for (std::size_t k = 0; k < fish.size(); ++k)
          if (fish[k].body == e.other) other = static_cast<int>(k);
        out.push_back({now, index, other, e.selfElement, e.otherElement, e.phase == engine::ContactPhase::Began});
      };
    };
    for (int i = 0; i < 160; ++i) {
      Fish f;
      f.parent = i % 4 == 3 ? turned : pool;
      f.obj = engine::Group::create(f.parent);
      f.obj->x = uni(0, 500);
      f.obj->y = uni(0, 400);
      f.obj->rotation = i % 5 == 0 ? uni(0, 360) : 0;
      f.outline = pick(static_cast<int>(outlines.size()));
      f.body = bodies().add(f.obj, outlines[static_cast<std::size_t>(f.outline)]);
      f.body->filterGroup = i % 3 == 0 ? -(1 + i % 2) : i % 7 == 0 ? 5 : 0;
      f.body->isStatic = i % 11 == 0;
      double speed = i % 9 == 0 ? 0 : uni(0.5, 6);
      double dir = uni(0, 6.283);
      f.vx = speed * std::cos(dir);
      f.vy = speed * std::sin(dir);
      fish.push_back(f);
      hearOn(f.body, i);
    }
    for (now = 1; now <= 300; ++now) {
      for (std::size_t k = 0; k < fish.size(); ++k) {
        auto& f = fish[k];
        if (!f.body->isStatic) {
          f.obj->x += f.vx;
          f.obj->y += f.vy;
          if (f.obj->x < 0 || f.obj->x > 500) f.vx = -f.vx;
          if (f.obj->y < 0 || f.obj->y > 400) f.vy = -f.vy;
        }
        int roll = pick(400);
        if (roll == 0) {  // darts across the pool in one tick
          f.obj->x = uni(0, 500);
          f.obj->y = uni(0, 400);
        } else if (roll == 1) {  // turns round
          auto mirrored = outlines[static_cast<std::size_t>(f.outline)];
          for (auto& p : mirrored)
            for (std::size_t c = 0; c < p.shape.size(); c += 2) p.shape[c] = -p.shape[c];
          bodies().setPieces(f.body, mirrored);
        } else if (roll == 2) {
          f.obj->rotation += uni(-40, 40);
        } else if (roll == 3) {  // grows: new pieces
          f.outline = pick(static_cast<int>(outlines.size()));
          bodies().setPieces(f.body, outlines[static_cast<std::size_t>(f.outline)]);
        } else if (roll == 4 && f.obj->parent().lock()) {  // leaves the stage for a while
          f.obj->removeSelf();
        } else if (roll < 40 && !f.obj->parent().lock()) {
          f.parent->insert(f.obj);
        } else if (roll == 5) {  // eaten: a new fish in its place
          bodies().remove(f.body);
          f.body = bodies().add(f.obj, outlines[static_cast<std::size_t>(f.outline)]);
          f.body->filterGroup = static_cast<int>(k) % 3 == 0 ? -1 : 0;
          hearOn(f.body, static_cast<int>(k));
        }
      }
      tick();
    }
    bodies().clear();
    return out;
  };
  auto perPiece = run(false);
  auto oneBox = run(true);
  bodies().setOneProxyPerBody(true);
  long began = std::count_if(perPiece.begin(), perPiece.end(), [](const Report& r) { return r.began; });
  EXPECT_GT(began, 3000);  // a crowd: a run that met nobody would prove nothing
  EXPECT_GT(perPiece.size() - static_cast<std::size_t>(began), 2000u);
  ASSERT_EQ(perPiece.size(), oneBox.size());
  for (std::size_t i = 0; i < perPiece.size(); ++i) {
    const auto &x = perPiece[i], &y = oneBox[i];
    ASSERT_EQ(x, y) << "report " << i << ": tick " << x.tick << " vs " << y.tick << ", fish " << x.self << "/"
                    << x.other << " vs " << y.self << "/" << y.other << ", pieces " << x.selfElement << "/"
                    << x.otherElement << " vs " << y.selfElement << "/" << y.otherElement << ", began " << x.began
                    << " vs " << y.began;
  }
}
