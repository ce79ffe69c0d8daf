// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/state/display_scale.h"

#include <algorithm>
#include <cmath>

#include "game/state/game_config.h"

namespace game {

namespace {
DisplayScale& record() {
  static DisplayScale s;
  return s;
}
}  // namespace

const DisplayScale& displayScale() { return record(); }

namespace libFunction {
std::pair<double, double> getScale(double windowWidth, double windowHeight) {
  if (!(windowWidth > 0) || !(windowHeight > 0) || !std::isfinite(windowWidth) || !std::isfinite(windowHeight)) {
    return {1.0, 1.0};
  }
  const double sx = kScreenW / windowWidth;
  const double sy = kScreenH / windowHeight;
  const double m = std::max(sx, sy);
  return {sx / m, sy / m};
}
}  // namespace libFunction

void publishScale(double windowWidth, double windowHeight) {
  auto [dx, dy] = libFunction::getScale(windowWidth, windowHeight);
  record() = {dx, dy};
}

void setDisplayScale(double dx, double dy) { record() = {dx, dy}; }

void resetDisplayScale() { record() = DisplayScale{}; }

}  // namespace game
