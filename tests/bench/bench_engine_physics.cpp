// SPDX-License-Identifier: GPL-3.0-or-later
// Physics tick cost with a level's worth of fish: 60 dynamic sensor bodies of 5 polygons
// each, all moved by game code every tick. The bridge (objects -> bodies -> step -> events)
// is set against a bare Box2D world with the same bodies moved the same way; the counter
// "ratio_vs_bare" on the bridge run is its cost over the bare one (target: at most 1.5).
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/display/group.h"
#include "engine/physics/physics.h"

using namespace engine;

namespace {

constexpr int kFish = 60;

// Three mouth and two body pieces of a fish outline.
const std::vector<std::vector<double>> kOutline = {
    {-73, 41, -93, 17, -94, -2, -87, -18, -75, -29, -34, 4, -39, 29, -52, 45},
    {-41, -20, -34, 4, -75, -29, -50, -34},
    {-93, 17, -73, 41, -86, 32},
    {20, 37, -9, 51, -46, 48, -72, -23, -44, -37, -6, -37, 25, -21, 66, 10},
    {-46, 48, -67, 37, -84, 21, -87, 0, -72, -23},
};

// Where fish i is at tick t: across a wide play area, bobbing, so schools keep crossing.
void place(int i, long t, double& x, double& y) {
  x = std::fmod(100.0 + i * 37.0 + t * (1.0 + i % 5), 1600.0) - 400.0;
  y = 60.0 + (i % 12) * 30.0 + 25.0 * std::sin(t * 0.05 + i);
}

double bareNsPerTick = 0;

class CountingListener : public b2ContactListener {
 public:
  void BeginContact(b2Contact* c) override { record(c); }
  void EndContact(b2Contact* c) override { record(c); }
  long events = 0;

 private:
  void record(b2Contact* c) {
    // What any bridge must do at the least: see both fixtures' numbers.
    events += static_cast<long>(c->GetFixtureA()->GetUserData().pointer + c->GetFixtureB()->GetUserData().pointer) > 0;
  }
};

void BM_BareBox2D(benchmark::State& state) {
  b2World world(b2Vec2(0, 8));
  world.SetAllowSleeping(false);
  CountingListener listener;
  world.SetContactListener(&listener);
  std::vector<b2Body*> bodies;
  for (int i = 0; i < kFish; ++i) {
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    bd.gravityScale = 0;
    bd.allowSleep = false;
    double x, y;
    place(i, 0, x, y);
    bd.position.Set(static_cast<float>(x / 30), static_cast<float>(y / 30));
    b2Body* b = world.CreateBody(&bd);
    int element = 1;
    for (const auto& poly : kOutline) {
      std::vector<b2Vec2> pts;
      for (std::size_t k = 0; k < poly.size(); k += 2)
        pts.emplace_back(static_cast<float>(poly[k] / 30), static_cast<float>(poly[k + 1] / 30));
      b2PolygonShape shape;
      shape.Set(pts.data(), static_cast<int>(pts.size()));
      b2FixtureDef fd;
      fd.shape = &shape;
      fd.isSensor = true;
      fd.density = 0;
      fd.userData.pointer = static_cast<uintptr_t>(element++);
      b->CreateFixture(&fd);
    }
    bodies.push_back(b);
  }
  long t = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ++t;
    for (int i = 0; i < kFish; ++i) {
      double x, y;
      place(i, t, x, y);
      bodies[i]->SetTransform(b2Vec2(static_cast<float>(x / 30), static_cast<float>(y / 30)), 0);
    }
    world.Step(1.0f / 30, 8, 3);
  }
  auto ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  bareNsPerTick = ns / static_cast<double>(state.iterations());
  state.counters["events_per_tick"] = static_cast<double>(listener.events) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BareBox2D)->Unit(benchmark::kMicrosecond);

void BM_Bridge(benchmark::State& state) {
  rt().reset();
  Physics world;
  world.start();
  auto area = Group::create();  // the play area, on the stage
  std::vector<std::shared_ptr<Group>> fish;
  long events = 0;
  for (int i = 0; i < kFish; ++i) {
    auto f = Group::create(area);
    place(i, 0, f->x, f->y);
    BodyDef def;
    def.gravityScale = 0;
    for (const auto& poly : kOutline) {
      FixtureDef fd;
      fd.shape = PolygonShape{poly};
      fd.isSensor = true;
      fd.density = 0;
      def.fixtures.push_back(fd);
    }
    world.addBody(f, def);
    world.addCollisionListener(f, [&events](CollisionEvent& e) { events += e.selfElement > 0; });
    fish.push_back(f);
  }
  long t = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ++t;
    for (int i = 0; i < kFish; ++i) place(i, t, fish[i]->x, fish[i]->y);
    world.tick();
  }
  auto ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  double perTick = ns / static_cast<double>(state.iterations());
  if (bareNsPerTick > 0) state.counters["ratio_vs_bare"] = perTick / bareNsPerTick;
  // Each contact is heard by both sides.
  state.counters["events_per_tick"] = static_cast<double>(events) / 2 / static_cast<double>(state.iterations());
  world.clear();
  rt().reset();
}
BENCHMARK(BM_Bridge)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
