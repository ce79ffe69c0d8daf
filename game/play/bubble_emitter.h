// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The air bubbles (`botnuoc`) of a level, the menu and the bites: single rising bubbles and
// the emitters that release them at random paces.
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/events.h"
#include "engine/display/group.h"
#include "engine/display/image.h"
#include "game/play/play_kit.h"
#include "game/play/play_rules.h"

namespace game {

// A bubble emitter.
class BubbleEmitter : public engine::Group {
 public:
  std::vector<int> pace;
  int t1 = 25, t2 = 30, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double riseMax = 150;  // the area's background height
  rules::BubbleCounter counter;
  std::shared_ptr<engine::Image> bot;  // the latest bubble

  void run();
  void stop();
  bool isRunning() const { return tick_.isSet(); }
  ~BubbleEmitter() override;

 private:
  void step();
  ListenerSlot tick_;
};

struct BotnuocParams {
  double x = 0, y = 0, scale = 1, kc = 0, time = 500, alphaObj = 1;
  bool hide = true;
  int j = 0;
};

namespace classSanvat {

// One rising bubble inside `parent`.
std::shared_ptr<engine::Image> newBotnuoc(const std::shared_ptr<engine::Group>& parent, const BotnuocParams& p);
// A bubble emitter; ranges are {a, b} pairs; riseMax is the area's background height (150
// when it has none).
std::shared_ptr<BubbleEmitter> createBotnuoc(std::pair<int, int> pace, std::pair<int, int> time, std::pair<int, int> xr,
                                             std::pair<int, int> yr, double riseMax);

}  // namespace classSanvat
}  // namespace game
