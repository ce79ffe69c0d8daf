// Tick cost of a level with every actor running, headless and without drawing: the busiest
// level of the table, and level 1 with 10, 50, 200 and 1000 school fish. Peak resident
// memory is reported as a counter.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>

#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/scene/scene.h"
#include "engine/system/files.h"
#include "game/state/global.h"
#include "game/play/boot_fish.h"
#include "game/play/level_data.h"
#include "game/play/shape.h"
#include "game/scenes/level.h"
#include "game/scenes/register_play.h"

using engine::rt;

namespace {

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
  game::registerPlayScenes();
  game::global().level = level;
  // The player may be eaten again and again, but the run never ends in a game over.
  game::global().lifeFish = 1000000;
  rt().scenes().gotoScene("scripts.level", {.effect = "", .time = 0, .params = {{"nameFile", ""}}});
  // Through the opening: READY, then every actor runs and play starts.
  for (int i = 0; i < 30 * 20 && !game::global().isPlaygame; ++i) rt().tick();
  return std::dynamic_pointer_cast<game::LevelScene>(rt().scenes().current());
}

// The level's school fish replaced by n fish made from its entries in turn.
void setSchool(const std::shared_ptr<game::LevelScene>& scene, int n) {
  auto area = scene->groupGame;
  auto entries = area->levelRecord["BootFish"];
  for (auto& f : area->bootFish)
    if (f) f->removeFish();
  area->bootFish.clear();
  for (int i = 1; i <= n; ++i) {
    const auto& e = entries[static_cast<size_t>(i - 1) % entries.size()];
    game::classBootFish::replace(e, area, i, area->groupFish);
  }

}

void run(benchmark::State& state, const std::shared_ptr<game::LevelScene>& scene) {
  if (!scene) {
    state.SkipWithError("no level scene");
    return;
  }
  for (int i = 0; i < 90; ++i) rt().tick();  // past the first wander changes
  for (auto _ : state) rt().tick();
  state.SetItemsProcessed(state.iterations());  // items = ticks
  state.counters["peakRssMB"] = peakRssMb();
  state.counters["bodies"] = static_cast<double>(game::bodies().count());

}

void BM_BusiestLevel(benchmark::State& state) {
  int level = busiestLevel();
  auto scene = startLevel(level);
  state.SetLabel("level " + std::to_string(level));
  run(state, scene);
}
BENCHMARK(BM_BusiestLevel)->Unit(benchmark::kMicrosecond);

void BM_SchoolFish(benchmark::State& state) {
  auto scene = startLevel(1);
  if (scene) setSchool(scene, static_cast<int>(state.range(0)));
  run(state, scene);
  state.counters["usPerFishTick"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SchoolFish)->Arg(10)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
