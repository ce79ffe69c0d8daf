// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/state/display_scale.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "game/state/game_config.h"

namespace game {

namespace {
DisplayScale& record() {
  static DisplayScale s;
  return s;
}
struct Hold {
  bool on = false;
  std::optional<DisplayScale> waiting;  // the window's latest, while held
};
Hold& hold() {
  static Hold h;
  return h;
}
void publish(const DisplayScale& s) {
  if (hold().on) {
    hold().waiting = s;
  } else {
    record() = s;
  }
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
  publish({dx, dy});
}

void setDisplayScale(double dx, double dy) { publish({dx, dy}); }

void holdDisplayScale() { hold().on = true; }

void releaseDisplayScale() {
  auto& h = hold();
  h.on = false;
  if (h.waiting) record() = *h.waiting;
  h.waiting.reset();
}

void resetDisplayScale() {
  record() = DisplayScale{};
  hold() = Hold{};
}

}  // namespace game
