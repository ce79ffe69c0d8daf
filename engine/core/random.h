// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one generator of the process. --seed N fixes it for repeatable runs.
#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  int random(int a, int b);  // inclusive, either order
  double random01();         // [0, 1)
  std::uint64_t next64();    // 64 raw bits: a seed for a run of its own
  void seed(std::uint64_t n);
  // Reseed from the wall clock unless a seed was fixed on the command line.
  void seedFromClock();
  void fixSeed(std::uint64_t n);  // seed and ignore later seedFromClock calls
  bool isFixed() const { return fixed_; }

 private:
  std::mt19937_64 gen_{12345};
  bool fixed_ = false;
};

}  // namespace engine
