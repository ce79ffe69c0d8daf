// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/support/scene_clock.h"

#include <algorithm>

#include "engine/core/runtime.h"
#include "engine/display/display_object.h"
#include "engine/scene/scene.h"
#include "game/support/anim.h"

namespace game {

namespace {

// Keeps timers, tweens and weakly held animations in one shared paused state, and ties engine
// listeners to slots that can remove them again. Handles come in through the add overloads, which
// prune dead entries and pause the newcomer if the clock is paused; pauseAll, resumeAll and
// cancelAll then walk the lists. Those walks use copies or moved-out lists, so the members may
// change underneath them. The listen functions empty the slot first, then store the removal call
// that matches the registration.
template <class Ptr>
void dropFinished(std::vector<Ptr>& list) {
  std::erase_if(list, [](const Ptr& p) { return !p || !p->isActive(); });
}

template <class Ptr>
std::size_t countActive(const std::vector<Ptr>& list) {
  return static_cast<std::size_t>(
      std::count_if(list.begin(), list.end(), [](const Ptr& p) { return p && p->isActive(); }));
}

// Copies: a handle's pause or cancel may run code that adds to the lists.
template <class Ptr, class Fn>
void forEachActive(const std::vector<Ptr>& list, Fn fn) {
  auto copy = list;
  // Activity is tested just before each call, so a handle ended by an earlier call in the same
  // walk is skipped.
  for (auto& p : copy)
    if (p && p->isActive()) fn(*p);
}

}  // namespace

SceneClock::TimerPtr SceneClock::add(TimerPtr t) {
  if (!t) return t;
  dropFinished(timers_);
  timers_.push_back(t);
  if (paused_) t->pause();
  return t;
}

SceneClock::TweenPtr SceneClock::add(TweenPtr t) {
  if (!t) return t;
  dropFinished(tweens_);
  tweens_.push_back(t);
  if (paused_) t->pause();
  return t;
}

void SceneClock::add(const std::shared_ptr<libMovie::Anim>& a) {
  if (!a) return;
  // Only animations that nobody owns any more are dropped; a stopped one that is still owned stays
  // listed.
  std::erase_if(anims_, [](const std::weak_ptr<libMovie::Anim>& w) { return w.expired(); });
  anims_.push_back(a);
  if (paused_) a->pause();
}

void SceneClock::pauseAll() {
  // Set before the walk: a handle added while others are pausing is not in the copied list, so add
  // must already see the flag.
  paused_ = true;
  forEachActive(timers_, [](engine::Timer& t) { t.pause(); });
  forEachActive(tweens_, [](engine::Tween& t) { t.pause(); });
  for (auto& w : std::vector(anims_))
    if (auto a = w.lock()) a->pause();
}

void SceneClock::resumeAll() {
  paused_ = false;
  forEachActive(timers_, [](engine::Timer& t) { t.resume(); });
  forEachActive(tweens_, [](engine::Tween& t) { t.resume(); });
  for (auto& w : std::vector(anims_))
    if (auto a = w.lock()) a->resume();
}

void SceneClock::cancelAll() {
  // The members are emptied before anything is cancelled, so a handle added by a cancel never
  // lands in a list being walked. paused_ keeps its value, so later additions to a paused clock
  // still start paused.
  auto timers = std::move(timers_);
  auto tweens = std::move(tweens_);
  auto anims = std::move(anims_);
  timers_.clear();
  tweens_.clear();
  anims_.clear();
  for (auto& t : timers)
    if (t) t->cancel();
  for (auto& t : tweens)
    if (t) t->cancel();
  for (auto& w : anims)
    if (auto a = w.lock()) a->stop();
}

std::size_t SceneClock::activeTimers() const { return countActive(timers_); }
std::size_t SceneClock::activeTweens() const { return countActive(tweens_); }

nlohmann::json SceneClock::dump() const {
  // "count" includes finished handles that wait for the next add to drop them, so it can exceed
  // "active".
  return {{"timer", {{"count", timers_.size()}, {"active", activeTimers()}}},
          {"tween", {{"count", tweens_.size()}, {"active", activeTweens()}}},
          {"paused", paused_}};
}

void listenEnterFrame(ListenerSlot& slot, std::function<void()> fn) {
  // set also removes the old listener, but only after its argument has registered the new one;
  // removing here keeps the two from overlapping.
  slot.remove();
  slot.set(engine::rt().addEnterFrame(std::move(fn)), [](engine::ListenerId id) { engine::rt().removeEnterFrame(id); });
}

void listenEvent(ListenerSlot& slot, std::string name, std::function<bool(const engine::Event&)> fn) {
  slot.remove();
  slot.set(engine::rt().events().add(std::move(name), std::move(fn)),
           [](engine::ListenerId id) { engine::rt().events().remove(id); });
}

void listenTouch(ListenerSlot& slot, const std::shared_ptr<engine::DisplayObject>& obj,
                 std::function<bool(engine::TouchEvent&)> fn) {
  slot.remove();
  if (!obj) return;
  // Held weakly so that the slot does not keep the object alive, even when the object itself owns
  // the slot.
  std::weak_ptr<engine::DisplayObject> w = obj;
  slot.set(obj->addTouchListener(std::move(fn)), [w](engine::ListenerId id) {
    if (auto o = w.lock()) o->removeTouchListener(id);
  });
}

void listenTap(ListenerSlot& slot, const std::shared_ptr<engine::DisplayObject>& obj,
               std::function<bool(engine::TapEvent&)> fn) {
  slot.remove();
  if (!obj) return;
  std::weak_ptr<engine::DisplayObject> w = obj;
  slot.set(obj->addTapListener(std::move(fn)), [w](engine::ListenerId id) {
    if (auto o = w.lock()) o->removeTapListener(id);
  });
}

SceneClock* clockOf(const std::shared_ptr<engine::Scene>& scene) {
  // A cast across to a second base class, decided at run time; a null scene gives a null owner.
  auto* owner = dynamic_cast<ClockOwner*>(scene.get());
  return owner ? &owner->clock() : nullptr;
}

}  // namespace game
