// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The virtual clock: 30 fixed ticks a second. Only the runtime advances it.
#include <cstdint>

namespace engine {

inline constexpr int kTicksPerSecond = 30;
inline constexpr double kTickMs = 1000.0 / kTicksPerSecond;

class Clock {
 public:
  double now() const { return static_cast<double>(ticks_) * kTickMs; }  // ms since start
  std::int64_t ticks() const { return ticks_; }
  void advance() { ++ticks_; }
  void reset() { ticks_ = 0; }

 private:
  std::int64_t ticks_ = 0;
};

}  // namespace engine
