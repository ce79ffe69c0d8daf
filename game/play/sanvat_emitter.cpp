// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/sanvat_emitter.h"

#include "engine/core/runtime.h"
#include "game/state/level_run.h"

namespace game {

using engine::rt;

namespace classSanvat {

namespace {
// Releases stars or extra lives at random paces until the record's loop count is used up. Both
// creators fill an emitter here; play() then hooks step() to the frame event, step() draws a pace,
// advances the counter and adds a pickup when one is due, and stop() unhooks it but keeps the
// count, so play() carries on from there.
std::shared_ptr<SanvatEmitter> makeEmitter(const levelData::LevelActor& record, const std::shared_ptr<PlayArea>& area,
                                           bool upReward) {
  if (record.type != "star" && record.type != "1up") return nullptr;
  auto e = std::make_shared<SanvatEmitter>();
  e->record = record;
  e->area = area;
  e->isUpReward = upReward;
  int t1 = 1, t2 = 1;
  if (record.timeRandom) {
    t1 = static_cast<int>(record.timeRandom->min);
    t2 = static_cast<int>(record.timeRandom->max);
  }
  e->pace = rules::pickupPace(t1, t2);
  return e;
}
}  // namespace

std::shared_ptr<SanvatEmitter> createObject(const levelData::LevelActor& record,
                                            const std::shared_ptr<PlayArea>& area) {
  return makeEmitter(record, area, false);
}

std::shared_ptr<SanvatEmitter> createUpReward(const levelData::LevelActor& record,
                                              const std::shared_ptr<PlayArea>& area) {
  return makeEmitter(record, area, true);
}

}  // namespace classSanvat

SanvatEmitter::~SanvatEmitter() = default;

void SanvatEmitter::play() {
  if (counter.isLoop && !tick_.isSet()) {
    // The listener holds a weak pointer so that it does not keep the emitter alive; the emitter
    // itself must be owned by a shared_ptr.
    std::weak_ptr<SanvatEmitter> weak = std::static_pointer_cast<SanvatEmitter>(shared_from_this());
    listenEnterFrame(tick_, [weak] {
      if (auto e = weak.lock()) e->step();
    });
  }
  for (auto& w : obj)
    if (auto p = w.lock(); p && p->body) p->play();
  if (tmr && tmr->isPaused()) tmr->resume();
}

void SanvatEmitter::stop() {
  tick_.remove();
  for (auto& w : obj)
    if (auto p = w.lock()) p->stop();
  // The end of the bonus phase waits while the level is paused.
  if (tmr && tmr->isActive()) tmr->pause();
}

void SanvatEmitter::step() {
  int d = pace.empty() ? 1 : pace[static_cast<size_t>(rnd(0, static_cast<int>(pace.size()) - 1))];
  auto s = counter.step(d, record.loop.value_or(0));
  if (s == rules::PickupCounter::Step::Finished) {
    // The counter has already cleared isLoop, so a later play() does not hook step() again.
    tick_.remove();
    if (isUpReward) {
      tmr.set(rt().timers().performWithDelay(3000, [](int) { setViaScene(true); }));
    }
    return;
  }
  if (s == rules::PickupCounter::Step::Release) {
    auto a = area.lock();
    auto p = classSanvat::newObject(record, a);
    if (p) {
      insert(p);
      obj.push_back(p);
    }
  }
  // Checked after the release, so a pickup due in the same tick still appears; the bonus emitter
  // is exempt because it releases after a win.
  if (!isUpReward && levelRun().isWin) {
    tick_.remove();
  }
}

}  // namespace game
