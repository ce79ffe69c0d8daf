// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing 500 rotated, half-transparent images through the display tree, against a plain
// loop of SDL_RenderCopyEx over the same textures, both in the software renderer.
// Prints the ratio tree / plain (target: at most 1.5).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "engine/engine.h"

using namespace engine;

namespace {
// Times the display tree's render() against direct SDL copies of the same pictures. Both
// benchmarks share one scene, built on first use, so textures, places and angles agree. The
// reporter keeps each time by name, and main() divides the two once both have run.
constexpr int kImages = 500;
constexpr int kTextures = 4;

struct Scene {
  std::vector<std::shared_ptr<Texture>> textures;
  std::vector<std::shared_ptr<Image>> images;
  bool ready = false;
};

Scene& scene() {
  static Scene s;
  // Later calls reuse the scene, so the second benchmark draws what the first one did.
  if (s.ready) return s;
  s.ready = true;
  rt().display().openHeadless();
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "bench_engine_draw";
  fs::create_directories(dir / "images");
  for (int t = 0; t < kTextures; ++t) {
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, 48, 48, 32, SDL_PIXELFORMAT_RGBA32);
    // Fully opaque, so the half transparency comes only from the alpha set while drawing.
    SDL_FillRect(surf, nullptr, SDL_MapRGBA(surf->format, 60 * t, 200, 255 - 60 * t, 255));
    IMG_SavePNG(surf, (dir / "images" / ("t" + std::to_string(t) + ".png")).c_str());
    SDL_FreeSurface(surf);
  }
  // Has to come before the images are created: their paths are relative to this folder.
  rt().files().setResourceDir(dir.string());
  auto root = Group::create(nullptr);
  for (int i = 0; i < kImages; ++i) {
    // Textures interleaved, the worst case for batching.
    auto img = Image::create(root, "images/t" + std::to_string(i % kTextures) + ".png");
    // Fixed multipliers scatter the images the same way on every run: i = 21 gives x = 37, y = 253
    // and 249 degrees.
    img->x = 20 + (i * 37) % 760;
    img->y = 20 + (i * 53) % 440;
    img->rotation = (i * 29) % 360;
    img->alpha = 0.5;
    s.images.push_back(img);
  }
  for (int t = 0; t < kTextures; ++t)
    s.textures.push_back(rt().display().textures().get("images/t" + std::to_string(t) + ".png"));
  return s;
}

void BM_TreeDraw(benchmark::State& state) {
  auto& s = scene();
  for (auto _ : state) {
    rt().display().render();
    benchmark::DoNotOptimize(s.images.data());
  }
  state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_TreeDraw)->Unit(benchmark::kMillisecond);

void BM_PlainRenderCopyEx(benchmark::State& state) {
  auto& s = scene();
  // Fetched after scene(), which opens the display.
  SDL_Renderer* r = rt().display().sdlRenderer();
  for (auto _ : state) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (int i = 0; i < kImages; ++i) {
      auto& img = *s.images[i];
      // Same i % kTextures as in scene(), so each image gets its own picture.
      SDL_Texture* t = s.textures[i % kTextures]->sdl();
      // 128 is about 0.5 * 255, matching the images' alpha of 0.5.
      SDL_SetTextureAlphaMod(t, 128);
      // x and y are taken as the centre, so the corner is half of 48 less: x = 37 starts at 13.
      // The null centre below turns the copy about its middle.
      SDL_FRect dst{float(img.x - 24), float(img.y - 24), 48, 48};
      SDL_RenderCopyExF(r, t, nullptr, &dst, img.rotation, nullptr, SDL_FLIP_NONE);
    }
    // SDL may queue draw commands; flushing keeps their cost inside the timed loop.
    SDL_RenderFlush(r);
  }
  // The textures come from the display's own store, so the alpha is put back for later users.
  for (auto& t : s.textures) SDL_SetTextureAlphaMod(t->sdl(), 255);
  state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_PlainRenderCopyEx)->Unit(benchmark::kMillisecond);

// Remembers each benchmark's time so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // A later run with the same name replaces the earlier time. Both benchmarks report in
    // milliseconds, so the ratio needs no conversion.
    for (auto& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto tree = reporter.times.find("BM_TreeDraw"), plain = reporter.times.find("BM_PlainRenderCopyEx");
  // A filter on the command line can leave one benchmark out; then no ratio is printed. Times of 6
  // and 4 ms would print 1.50.
  if (tree != reporter.times.end() && plain != reporter.times.end() && plain->second > 0)
    std::printf("ratio tree / plain RenderCopyEx = %.2f (target <= 1.5)\n", tree->second / plain->second);
  rt().reset();
  rt().display().close();
  benchmark::Shutdown();
  return 0;
}
