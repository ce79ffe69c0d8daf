// SPDX-License-Identifier: GPL-3.0-or-later
// One tick of the runtime with 500 tweens and 200 timers running (target: at most 0.2 ms).
#include <benchmark/benchmark.h>

#include "engine/engine.h"

using namespace engine;

static void BM_Tick500Tweens200Timers(benchmark::State& state) {
  rt().reset();
  auto root = Group::create(nullptr);
  for (int i = 0; i < 500; ++i) {
    auto r = Rect::create(root, i, i, 10, 10);
    // Long enough never to finish while measured.
    rt().tweens().to(r, {.x = 800, .y = 480, .alpha = 0, .rotation = 360},
                     {.time = 1e12, .easing = i % 2 ? Easing::OutQuad : Easing::Linear});
  }
  int fired = 0;
  for (int i = 0; i < 200; ++i)
    rt().timers().performWithDelay(
        50 + i, [&fired](int) { ++fired; }, 0);
  for (auto _ : state) rt().tick();
  benchmark::DoNotOptimize(fired);
  state.counters["tweens"] = static_cast<double>(rt().tweens().activeCount());
  state.counters["timers"] = static_cast<double>(rt().timers().activeCount());
  rt().reset();
}
BENCHMARK(BM_Tick500Tweens200Timers)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
