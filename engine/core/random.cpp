// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/random.h"

#include <chrono>
#include <utility>

namespace engine {

// Draws all values from one generator, so an equal seed and an equal order of calls repeat a run.
// After fixSeed(), seedFromClock() does nothing, while seed() still reseeds.
int Random::random(int a, int b) {
  // The distribution requires a <= b; random(6, 1) thus draws from 1 to 6.
  if (a > b) std::swap(a, b);
  std::uniform_int_distribution<int> d(a, b);
  return d(gen_);
}

double Random::random01() {
  std::uniform_real_distribution<double> d(0.0, 1.0);
  return d(gen_);
}

std::uint64_t Random::next64() { return gen_(); }

void Random::seed(std::uint64_t n) { gen_.seed(n); }

void Random::seedFromClock() {
  if (fixed_) return;  // --seed wins, so a run can be repeated
  auto t = std::chrono::system_clock::now().time_since_epoch().count();
  gen_.seed(static_cast<std::uint64_t>(t));
}

void Random::fixSeed(std::uint64_t n) {
  fixed_ = true;
  gen_.seed(n);
}

}  // namespace engine
