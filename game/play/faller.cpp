// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/faller.h"

#include "game/play/play_kit.h"

namespace game {

namespace {
// Gravity of the level: 8 m/s² at 30 points a metre.
constexpr double kGravity = 8 * 30;
}  // namespace

void Faller::step(engine::DisplayObject& o) {
  if (!bodies().isRunning()) return;
  vy += kGravity * gravityScale / 30.0;
  o.y += vy / 30.0;
}

}  // namespace game
