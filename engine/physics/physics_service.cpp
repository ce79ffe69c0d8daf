// SPDX-License-Identifier: GPL-3.0-or-later
#include <memory>

#include "engine/core/runtime.h"
#include "engine/physics/physics.h"

namespace engine {

namespace {

// Stepped after the tick's timers, tweens and enterFrame, so what they moved this tick is
// where the bodies meet.
class PhysicsSystem : public System {
 public:
  void afterTick() override { physics.tick(); }
  void shutdown() override {
    physics.clear();
    physics.pause();
    down = true;
  }
  Physics physics;
  bool down = false;
};

std::shared_ptr<PhysicsSystem>& instance() {
  static std::shared_ptr<PhysicsSystem> s;
  return s;
}

}  // namespace

Physics& physics() {
  auto& s = instance();
  if (!s || s->down) {
    s = std::make_shared<PhysicsSystem>();
    rt().addSystem(s);
  }
  return s->physics;
}

}  // namespace engine
