// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/bubble_emitter.h"

#include "engine/core/runtime.h"
#include "game/state/game_config.h"

namespace game {

using engine::rt;

namespace classSanvat {

// Releases air bubbles that rise, fade and remove themselves. A running emitter draws a pace on
// every tick and, when its counter says so, makes a bubble with random size, place, climb and
// duration. Each bubble is then moved by its own tween, so stopping the emitter ends new releases
// but lets those already rising finish.
std::shared_ptr<engine::Image> newBotnuoc(const std::shared_ptr<engine::Group>& parent, const BotnuocParams& p) {
  auto img = engine::Image::create(parent, config().path.image + "img_botnuoc1.png");
  img->x = p.x;
  img->y = p.y;
  img->alpha = p.alphaObj;
  img->xScale = img->yScale = p.scale;
  std::weak_ptr<engine::Image> weak = img;
  rt().tweens().to(img, {.y = p.y - p.kc, .alpha = p.hide ? 0.0 : 1.0}, {.time = p.time, .onComplete = [weak] {
                                                                           if (auto i = weak.lock()) i->removeSelf();
                                                                         }});
  return img;
}

// Only fills in the emitter; nothing is released until run().
std::shared_ptr<BubbleEmitter> createBotnuoc(std::pair<int, int> pace, std::pair<int, int> time, std::pair<int, int> xr,
                                             std::pair<int, int> yr, double riseMax) {
  auto e = std::make_shared<BubbleEmitter>();
  e->pace = rules::bubblePace(pace.first, pace.second);
  e->t1 = time.first;
  e->t2 = time.second;
  e->x1 = xr.first;
  e->x2 = xr.second;
  e->y1 = yr.first;
  e->y2 = yr.second;
  e->riseMax = riseMax;
  return e;
}

}  // namespace classSanvat

BubbleEmitter::~BubbleEmitter() = default;

void BubbleEmitter::run() {
  // A second run() is ignored, and an empty pace list never starts, since step() picks an entry
  // from it.
  if (tick_.isSet() || pace.empty()) return;
  std::weak_ptr<BubbleEmitter> weak = std::static_pointer_cast<BubbleEmitter>(shared_from_this());
  listenEnterFrame(tick_, [weak] {
    if (auto e = weak.lock()) e->step();
  });
}

void BubbleEmitter::stop() { tick_.remove(); }

void BubbleEmitter::step() {
  int d = pace[static_cast<size_t>(rnd(0, static_cast<int>(pace.size()) - 1))];
  if (!counter.step(d)) return;
  static const double scales[] = {0.3, 0.35, 0.4, 0.45, 0.5};
  static const double alphas[] = {0.7, 0.8, 0.9, 1};
  BotnuocParams p;
  p.scale = scales[rnd(0, 4)];
  p.x = rnd(x1, x2);
  p.y = rnd(y1, y2);
  p.kc = rnd(150, static_cast<int>(riseMax));
  // Times are in tenths of a second: 25 to 30 gives 2500 to 3000 ms.
  p.time = rnd(t1 * 100, t2 * 100);
  p.alphaObj = alphas[rnd(0, 3)];
  p.hide = true;
  // bot is overwritten by each release, so it refers to the newest bubble only.
  bot = classSanvat::newBotnuoc(std::static_pointer_cast<engine::Group>(shared_from_this()), p);
}

}  // namespace game
