// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing level 44 mid-play on the software renderer, off screen, as a window of each size
// would be drawn (with the window's linear stretch): ms a frame and draw calls a frame at
// 800 x 480, 1280 x 768 and 1920 x 1080 with each picture set, with the atlases and with
// every frame from its own file, and with and without the renderer's stretched copies
// (nocopies: every stretched picture through SDL's own stretch, each frame). Each case
// also writes its frame as a PNG into the build folder (bench_draw_*.png) to look at.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>

#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/scene/scene.h"
#include "engine/system/files.h"
#include "game/state/global.h"
#include "game/state/level_run.h"
#include "game/state/progress.h"
#include "game/play/boot_fish.h"
#include "game/play/shape.h"
#include "game/scenes/level.h"
#include "game/scenes/register_play.h"

using engine::rt;

namespace {

bool startLevel(int level, int w, int h, int art, bool atlases) {
  rt().reset();
  game::resetGlobal();
  engine::setLogSink([](const std::string&) {});
  rt().settings().set("art", std::to_string(art));
  rt().settings().set("atlases", atlases ? "true" : "false");
  rt().files().setResourceDir(REEFBITE_RESOURCE_DIR);
  if (!rt().display().openOffscreen(w, h)) return false;
  game::shape::setResourceDir(REEFBITE_RESOURCE_DIR);
  rt().files().setDocumentsDir((std::filesystem::temp_directory_path() / "reefbite_bench_draw").string());
  rt().random().seed(3);
  game::registerPlayScenes();
  game::setLevel(level);
  game::setLives(1000000);
  rt().scenes().gotoScene("scripts.level", {.effect = "", .time = 0, .params = {{"nameFile", ""}}});
  for (int i = 0; i < 30 * 20 && !game::levelRun().isPlaygame; ++i) rt().tick();
  auto& d = rt().display();
  d.setInterpolation(true);
  for (int i = 0; i < 120; ++i) {  // four seconds into play: the school is out and swimming
    d.beginTick();
    rt().tick();
  }
  return game::levelRun().isPlaygame;
}

void BM_DrawLevel44(benchmark::State& state) {
  int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  int art = static_cast<int>(state.range(2));
  bool atlases = state.range(3) != 0;
  bool copies = state.range(4) != 0;
  if (!startLevel(44, w, h, art, atlases)) {
    state.SkipWithError("level 44 did not start");
    return;
  }
  auto& d = rt().display();
  d.renderer().setStretchedCopies(copies);
  std::string name = std::to_string(w) + "x" + std::to_string(h) + "_" + std::to_string(art) + "x" +
                     (atlases ? "" : "_noatlas") + (copies ? "" : "_nocopies");
  state.SetLabel(name);
  int frame = 0;
  for (auto _ : state) {
    // A tick every other frame, as at 60 frames a second; only the drawing is timed.
    if (++frame % 2 == 0) {
      state.PauseTiming();
      d.beginTick();
      rt().tick();
      state.ResumeTiming();
    }
    d.render(frame % 2 ? 0.5 : 0.0);
  }
  state.counters["drawCalls"] = d.renderer().drawCalls();
  state.counters["textures"] = static_cast<double>(d.textures().liveCount());
  state.counters["copies"] = d.renderer().stretchedCopyCount();
  state.counters["copiesMB"] = static_cast<double>(d.renderer().stretchedCopyBytes()) / (1 << 20);
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  state.counters["peakRssMB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
  d.screenshot("bench_draw_" + name + ".png");
}
BENCHMARK(BM_DrawLevel44)
    ->ArgNames({"w", "h", "art", "atlases", "copies"})
    ->Args({800, 480, 1, 1, 1})
    ->Args({800, 480, 1, 0, 1})
    ->Args({1280, 768, 1, 1, 1})
    ->Args({1280, 768, 2, 1, 1})
    ->Args({1280, 768, 2, 0, 1})
    ->Args({1920, 1080, 2, 1, 1})
    ->Args({1280, 768, 2, 1, 0})
    ->Args({1920, 1080, 2, 1, 0})
    ->Unit(benchmark::kMillisecond);

// Level 1 with its school replaced by 30 fish of its first kind: with the atlases the school
// is one draw call, with a file for every frame one a fish (frames differ fish to fish).
void BM_DrawSchoolOfOneKind(benchmark::State& state) {
  bool atlases = state.range(0) != 0;
  if (!startLevel(1, 800, 480, 1, atlases)) {
    state.SkipWithError("level 1 did not start");
    return;
  }
  auto scene = std::dynamic_pointer_cast<game::LevelScene>(rt().scenes().current());
  auto area = scene->groupGame;
  auto first = game::levelData::get(game::progress().level)->BootFish.front();
  for (auto& f : area->bootFish)
    if (f) f->removeFish();
  area->bootFish.clear();
  for (int i = 1; i <= 30; ++i) game::classBootFish::replace(first, area, i, area->groupFish);
  auto& d = rt().display();
  // Draw calls as a renderer with a GPU gets them: the software renderer's stretched
  // copies go out one a picture.
  d.renderer().setStretchedCopies(false);
  for (int i = 0; i < 60; ++i) {
    d.beginTick();
    rt().tick();
  }
  d.render(1);
  int withSchool = d.renderer().drawCalls();
  area->groupFish->isVisible = false;
  d.render(1);
  int without = d.renderer().drawCalls();
  area->groupFish->isVisible = true;
  for (auto _ : state) d.render(0.5);
  state.counters["schoolDrawCalls"] = withSchool - without;
  state.counters["drawCalls"] = withSchool;
  state.SetLabel(atlases ? "atlases" : "a file a frame");
}
BENCHMARK(BM_DrawSchoolOfOneKind)->ArgNames({"atlases"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
