// SPDX-License-Identifier: GPL-3.0-or-later
// Tick cost of a level with every actor running, headless and without drawing: the busiest
// level of the table, and level 1 with 10, 50, 200, 1000 and 5000 school fish, in the
// level's own water (more fish, more crowding) and in water that widens with the school (as
// crowded as 50 fish in the level's water). Each school run is followed by the same bodies
// in a bare Box2D world, a fixture a piece, moved along the paths they swam in the game: the
// reference for the physics alone. Peak resident memory is reported as a counter.
//
// Goals: 1000 fish at 150 ticks a second or more; the cost per fish at 1000 fish at most
// twice that at 50; the game's tick at 1000 fish at most 1.5 times the bare step.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <sys/resource.h>
#include <time.h>

#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <map>

#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/scene/scene.h"
#include "engine/system/files.h"
#include "game/state/global.h"
#include "game/state/level_run.h"
#include "game/state/progress.h"
#include "game/play/boot_fish.h"
#include "game/play/level_data.h"
#include "game/play/shape.h"
#include "game/scenes/level.h"
#include "game/scenes/register_play.h"

using engine::rt;

namespace {

// Seconds of this thread's processor time: on a shared machine the times of two runs compare
// better than their wall times.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double peakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

int busiestLevel() {
  int best = 1, most = -1;
  for (int n = 1; n <= game::levelData::count(); ++n) {
    int fish = 0;
    for (const auto& b : game::levelData::get(n)->BootFish) fish += b.sl;
    fish += static_cast<int>(game::levelData::get(n)->FishLarge.size()) * 5;
    if (fish > most) {
      most = fish;
      best = n;
    }
  }
  return best;
}

// A level built and running, past its opening.
std::shared_ptr<game::LevelScene> startLevel(int level) {
  rt().reset();
  game::resetGlobal();
  engine::setLogSink([](const std::string&) {});
  rt().display().openHeadless();
  rt().files().setResourceDir(REEFBITE_RESOURCE_DIR);
  game::shape::setResourceDir(REEFBITE_RESOURCE_DIR);
  auto docs = std::filesystem::temp_directory_path() / "reefbite_bench_play";
  rt().files().setDocumentsDir(docs.string());
  rt().random().seed(3);
  // REEFBITE_BENCH_PROXY_A_PIECE=1: the broad phase as it was, for a before-and-after.
  game::bodies().setOneProxyPerBody(std::getenv("REEFBITE_BENCH_PROXY_A_PIECE") == nullptr);
  game::registerPlayScenes();
  game::setLevel(level);
  // The player may be eaten again and again, but the run never ends in a game over.
  game::setLives(1000000);
  rt().scenes().gotoScene("scripts.level", {.effect = "", .time = 0, .params = {{"nameFile", ""}}});
  // Through the opening: READY, then every actor runs and play starts.
  for (int i = 0; i < 30 * 20 && !game::levelRun().isPlaygame; ++i) rt().tick();
  return std::dynamic_pointer_cast<game::LevelScene>(rt().scenes().current());
}

// The level's school fish replaced by n fish made from its entries in turn.
void setSchool(const std::shared_ptr<game::LevelScene>& scene, int n) {
  auto area = scene->groupGame;
  const auto& entries = game::levelData::get(game::progress().level)->BootFish;
  for (auto& f : area->bootFish)
    if (f) f->removeFish();
  area->bootFish.clear();
  for (int i = 1; i <= n; ++i) {
    const auto& e = entries[static_cast<size_t>(i - 1) % entries.size()];
    game::classBootFish::replace(e, area, i, area->groupFish);
  }
}

// Returns the processor time a tick took, in nanoseconds.
double run(benchmark::State& state, const std::shared_ptr<game::LevelScene>& scene) {
  if (!scene) {
    state.SkipWithError("no level scene");
    return 0;
  }
  for (int i = 0; i < 90; ++i) rt().tick();  // past the first wander changes
  double start = cpuSeconds();
  for (auto _ : state) rt().tick();
  double ns = (cpuSeconds() - start) * 1e9;
  state.SetItemsProcessed(state.iterations());  // items = ticks
  state.counters["peakRssMB"] = peakRssMb();
  state.counters["bodies"] = static_cast<double>(game::bodies().count());
  return ns / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// The bodies of a school run and where they stood tick by tick, for the bare world.
struct Recording {
  struct Piece {
    std::vector<double> points;  // canvas points around the body's place
    double radius = 0;           // > 0: a circle
    std::string id;
  };
  struct Swimmer {
    std::vector<Piece> pieces;
    bool isStatic = false;
    int group = 0;
    std::vector<b2Transform> path;
  };
  std::vector<Swimmer> swimmers;
  double gameNsPerTick = 0;
};
std::map<std::pair<int, int>, Recording> recordings;

constexpr int kPathTicks = 90;

b2Transform placeOf(const game::Body& b) {
  const auto& p = *b.proxy;
  return b2Transform(b2Vec2(static_cast<float>(p.x / 30), static_cast<float>(p.y / 30)),
                     b2Rot(static_cast<float>(p.rotation * 3.14159265358979323846 / 180)));
}

// Plays on and writes down every body that has one in the engine, then where each stood for
// kPathTicks ticks (a body that goes stays where it was last).
Recording record() {
  Recording rec;
  std::vector<std::weak_ptr<game::Body>> who;
  for (const auto& b : game::bodies().all()) {
    if (!b->alive || !b->proxy) continue;
    Recording::Swimmer s;
    for (const auto& pc : b->pieces) s.pieces.push_back({pc.shape, pc.radius.value_or(0), pc.id});
    s.isStatic = b->isStatic;
    s.group = b->filterGroup;
    s.path.push_back(placeOf(*b));
    rec.swimmers.push_back(std::move(s));
    who.push_back(b);
  }
  for (int t = 1; t < kPathTicks; ++t) {
    rt().tick();
    for (std::size_t i = 0; i < who.size(); ++i) {
      auto b = who[i].lock();
      auto& path = rec.swimmers[i].path;
      path.push_back(b && b->alive && b->proxy ? placeOf(*b) : path.back());
    }
  }
  return rec;
}

// The water of level 1 made wider and taller so that n fish are as crowded as 50 are in it.
void widenWater(const std::shared_ptr<game::LevelScene>& scene, int n) {
  double f = std::sqrt(std::max(1.0, n / 50.0));
  scene->groupGame->bgW *= f;
  scene->groupGame->bgH *= f;
}

void BM_BusiestLevel(benchmark::State& state) {
  int level = busiestLevel();
  auto scene = startLevel(level);
  state.SetLabel("level " + std::to_string(level));
  run(state, scene);
}
BENCHMARK(BM_BusiestLevel)->Unit(benchmark::kMicrosecond);

void perFish(benchmark::State& state) {
  state.counters["usPerFishTick"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arguments: school fish, and 1 for water that widens with the school.
void BM_SchoolFish(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  bool wide = state.range(1) != 0;
  auto scene = startLevel(1);
  if (scene) {
    if (wide) widenWater(scene, n);
    setSchool(scene, n);
  }
  state.SetLabel(wide ? "widening water" : "level 1 water");
  double ns = run(state, scene);
  perFish(state);
  if (!scene) return;
  auto& rec = recordings[{n, wide ? 1 : 0}];
  rec = record();
  rec.gameNsPerTick = ns;
}

// A polygon of canvas points for Box2D, with points it could not tell apart merged; false
// when nothing with an area is left.
bool polygon(const std::vector<double>& flat, b2PolygonShape& out) {
  std::vector<b2Vec2> pts;
  for (std::size_t i = 0; i + 1 < flat.size(); i += 2) {
    b2Vec2 p(static_cast<float>(flat[i] / 30), static_cast<float>(flat[i + 1] / 30));
    bool near = false;
    for (const auto& q : pts) near = near || b2DistanceSquared(p, q) < 0.005f * 0.005f;
    if (!near) pts.push_back(p);
  }
  if (pts.size() < 3 || pts.size() > b2_maxPolygonVertices) return false;
  float area2 = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) area2 += b2Cross(pts[i], pts[(i + 1) % pts.size()]);
  if (std::fabs(area2) < 1e-5f) return false;
  out.Set(pts.data(), static_cast<int>(pts.size()));
  return true;
}

class CountingListener : public b2ContactListener {
 public:
  void BeginContact(b2Contact* c) override { record(c); }
  void EndContact(b2Contact* c) override { record(c); }
  long events = 0;

 private:
  void record(b2Contact* c) {
    // What any user of the world does at the least: see both fixtures' numbers.
    events += static_cast<long>(c->GetFixtureA()->GetUserData().pointer + c->GetFixtureB()->GetUserData().pointer) > 0;
  }
};

// The bodies of the school run before it, a sensor fixture a piece (mouth and body kinds
// kept apart, as in the game), set along their paths and stepped: no game, no bridge.
void BM_BareBox2D(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  bool wide = state.range(1) != 0;
  auto it = recordings.find({n, wide ? 1 : 0});
  if (it == recordings.end()) {
    state.SkipWithError("the school run did not record its bodies");
    return;
  }
  const Recording& rec = it->second;
  b2World world(b2Vec2(0, 8));
  world.SetAllowSleeping(false);
  CountingListener listener;
  world.SetContactListener(&listener);
  std::vector<b2Body*> bodies;
  for (const auto& s : rec.swimmers) {
    b2BodyDef bd;
    bd.type = s.isStatic ? b2_staticBody : b2_dynamicBody;
    bd.gravityScale = 0;
    bd.allowSleep = false;
    bd.position = s.path.front().p;
    bd.angle = s.path.front().q.GetAngle();
    b2Body* b = world.CreateBody(&bd);
    uintptr_t element = 1;
    for (const auto& pc : s.pieces) {
      b2PolygonShape poly;
      b2CircleShape circle;
      b2EdgeShape edge;
      b2FixtureDef fd;
      if (pc.radius > 0) {
        circle.m_radius = static_cast<float>(pc.radius / 30);
        fd.shape = &circle;
      } else if (pc.points.size() == 4) {
        edge.SetTwoSided(b2Vec2(static_cast<float>(pc.points[0] / 30), static_cast<float>(pc.points[1] / 30)),
                         b2Vec2(static_cast<float>(pc.points[2] / 30), static_cast<float>(pc.points[3] / 30)));
        fd.shape = &edge;
      } else if (polygon(pc.points, poly)) {
        fd.shape = &poly;
      } else {
        ++element;
        continue;
      }
      fd.isSensor = true;
      fd.filter.groupIndex = static_cast<int16_t>(s.group);
      if (pc.id == "1") fd.filter.categoryBits = 0x2, fd.filter.maskBits = 0xFFFF & ~0x2;
      if (pc.id == "2") fd.filter.categoryBits = 0x4, fd.filter.maskBits = 0xFFFF & ~0x4;
      fd.userData.pointer = element++;
      b->CreateFixture(&fd);
    }
    bodies.push_back(b);
  }
  std::size_t t = 0;
  double start = cpuSeconds();
  for (auto _ : state) {
    t = (t + 1) % kPathTicks;
    for (std::size_t i = 0; i < bodies.size(); ++i)
      if (!rec.swimmers[i].isStatic)
        bodies[i]->SetTransform(rec.swimmers[i].path[t].p, rec.swimmers[i].path[t].q.GetAngle());
    world.Step(1.0f / 30, 8, 3);
  }
  double perTick =
      (cpuSeconds() - start) * 1e9 / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.SetLabel(wide ? "widening water" : "level 1 water");
  state.SetItemsProcessed(state.iterations());
  perFish(state);
  state.counters["bodies"] = static_cast<double>(bodies.size());
  state.counters["eventsPerTick"] = static_cast<double>(listener.events) / static_cast<double>(state.iterations());
  // The game's whole tick over this step of the same bodies, in processor time.
  state.counters["gameOverBare"] = rec.gameNsPerTick / perTick;
}

// Every school run, then the bare world of each.
void schoolArgs(benchmark::internal::Benchmark* b) {
  for (int wide : {0, 1})
    for (int n : {10, 50, 200, 1000, 5000}) b->Args({n, wide});
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_SchoolFish)->Apply(schoolArgs);
BENCHMARK(BM_BareBox2D)->Apply(schoolArgs);

}  // namespace

BENCHMARK_MAIN();
