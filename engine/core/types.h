// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small value types shared by every engine module.
#include <cstdint>

namespace engine {

// Handle returned by every add*Listener call; 0 is never a valid id.
using ListenerId = std::uint64_t;

struct Point {
  double x = 0, y = 0;
};

// Axis-aligned box in canvas coordinates.
struct Bounds {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  double width() const { return xMax - xMin; }
  double height() const { return yMax - yMin; }
  bool contains(double px, double py) const { return px >= xMin && px <= xMax && py >= yMin && py <= yMax; }
};

// Colour channels 0..1.
struct Color {
  double r = 1, g = 1, b = 1, a = 1;
};

}  // namespace engine
