// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What angel fish drop falls under the level's gravity.
#include "engine/display/display_object.h"

namespace game {

// Falling under the level's gravity, frozen while the level's physics is paused.
struct Faller {
  double vy = 0;  // points per second, downwards
  double gravityScale = 0.8;
  void step(engine::DisplayObject& o);
};

}  // namespace game
