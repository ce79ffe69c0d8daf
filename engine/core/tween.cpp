// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/display/display_object.h"

namespace engine {

// Moves display object properties, or a plain number handed to a callback, along easing curves on
// the virtual clock. update() steps the active tweens once a tick, and step() works each value out
// from the time since start_ rather than adding increments, so rounding errors do not build up.
// Tweens created while update() runs wait in added_ until it ends. Finished and cancelled tweens
// are only flagged during the walk and erased after it. Targets are held weakly, so a tween does
// not itself keep its object alive.
double ease(Easing e, double t) {
  t = std::clamp(t, 0.0, 1.0);
  switch (e) {
    case Easing::Linear: return t;
    case Easing::OutQuad: return t * (2 - t);
    // At t = 1 the formula gives 1 - 2^-10, about 0.999, so the end is set to 1 by hand.
    case Easing::OutExpo: return t >= 1 ? 1 : 1 - std::pow(2.0, -10 * t);
    case Easing::InQuad: return t * t;
    // Both halves give 0.5 at t = 0.5, so the curve has no jump.
    case Easing::InOutQuad: return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t;
  }
  return t;
}

// The numbers must match propsArray(), and each index below kProps needs a case in both, as the
// callers use the pointer without a null check.
double* Tween::Channel::field(DisplayObject& o) const {
  switch (which) {
    case 0: return &o.x;
    case 1: return &o.y;
    case 2: return &o.xScale;
    case 3: return &o.yScale;
    case 4: return &o.alpha;
    case 5: return &o.rotation;
    case 6: return &o.maskX;
  }
  return nullptr;
}

void Tween::pause() {
  if (!isActive() || paused_) return;
  paused_ = true;
}

void Tween::resume() {
  if (!isActive() || !paused_) return;
  paused_ = false;
}

// Only sets a flag, so a callback may cancel tweens while update() walks the list.
void Tween::cancel() { cancelled_ = true; }

namespace {
std::optional<double>* propsArray(TweenProps& p, int i) {
  switch (i) {
    case 0: return &p.x;
    case 1: return &p.y;
    case 2: return &p.xScale;
    case 3: return &p.yScale;
    case 4: return &p.alpha;
    case 5: return &p.rotation;
    case 6: return &p.maskX;
  }
  return nullptr;
}
constexpr int kProps = 7;
}  // namespace

std::shared_ptr<Tween> TweenManager::to(std::shared_ptr<DisplayObject> obj, TweenProps props, TweenOptions opts) {
  auto t = std::make_shared<Tween>();
  t->target_ = obj;
  t->hasTarget_ = true;
  t->props_ = props;
  t->opts_ = std::move(opts);
  t->start_ = now_;
  // A null object still yields a handle, but one that is already cancelled and moves nothing.
  if (!obj) t->cancelled_ = true;
  // A tween made from a callback must not join the running pass; it takes its first step next
  // tick.
  if (updating_)
    added_.push_back(t);
  else
    tweens_.push_back(t);
  return t;
}

std::shared_ptr<Tween> TweenManager::from(std::shared_ptr<DisplayObject> obj, TweenProps props, TweenOptions opts) {
  if (!obj) return to(obj, props, std::move(opts));
  // Jump to the given values now and tween back to the current ones.
  TweenProps back;
  for (int i = 0; i < kProps; ++i) {
    auto* p = propsArray(props, i);
    if (!p->has_value()) continue;
    Tween::Channel ch{i, 0, 0};
    double* f = ch.field(*obj);
    // Saves the current value before overwriting it: with x at 100 and props.x 0, x jumps to 0 at
    // once, even if the options hold a delay, and then runs back to 100.
    propsArray(back, i)->emplace(*f);
    *f = **p;
  }
  return to(obj, back, std::move(opts));
}

std::shared_ptr<Tween> TweenManager::value(double from, double to, TweenOptions opts,
                                           std::function<void(double)> onValue) {
  auto t = std::make_shared<Tween>();
  t->valueFrom_ = from;
  t->valueTo_ = to;
  t->onValue_ = std::move(onValue);
  t->opts_ = std::move(opts);
  t->start_ = now_;
  if (updating_)
    added_.push_back(t);
  else
    tweens_.push_back(t);
  return t;
}

// Advances one tween to `now`; true when it has finished (completed or stopped).
bool TweenManager::step(Tween& t, std::int64_t tick) {
  if (!t.isActive()) return true;
  std::shared_ptr<DisplayObject> obj;
  if (t.hasTarget_) {
    obj = t.target_.lock();
    // Checked at each step, as the object may be removed from the display while others still hold
    // it.
    if (!obj || obj->isRemoved()) {  // its object is gone: stop silently
      t.cancelled_ = true;
      return true;
    }
  }
  double elapsed = static_cast<double>(tick - t.start_) * kTickMs - t.opts_.delay;
  // The tolerance absorbs rounding: a delay of 100 ms ends exactly three ticks after start_, and a
  // tiny negative result must not cost another tick.
  if (elapsed < -1e-6) return false;
  // Start values are read when the delay is over, not when the tween is made, so it sets off from
  // wherever the object is by then.
  if (!t.started_) {
    t.started_ = true;
    if (obj) {
      t.channels_.clear();
      for (int i = 0; i < kProps; ++i) {
        auto* p = propsArray(t.props_, i);
        if (!p->has_value()) continue;
        Tween::Channel ch{i, 0, **p};
        ch.from = *ch.field(*obj);
        t.channels_.push_back(ch);
      }
    }
  }
  // A time of 0 or less finishes on the first step and avoids the division.
  double frac = t.opts_.time <= 0 ? 1.0 : std::min(1.0, elapsed / t.opts_.time);
  // With time 200 and elapsed 100, frac is 0.5 and OutQuad gives 0.75, so a channel from 0 to 80
  // stands at 60.
  double k = ease(t.opts_.easing, frac);
  if (frac >= 1) k = 1;
  if (obj) {
    for (auto& ch : t.channels_) *ch.field(*obj) = ch.from + (ch.to - ch.from) * k;
  } else if (t.onValue_) {
    auto fn = t.onValue_;
    fn(t.valueFrom_ + (t.valueTo_ - t.valueFrom_) * k);
    if (!t.isActive()) return true;  // cancelled from its own callback
  }
  if (frac >= 1) {
    // Set before onComplete runs, so the callback already finds this tween inactive.
    t.done_ = true;
    if (t.opts_.onComplete) {
      // Moved out so that the callback and whatever it captured are released after the call, even
      // if someone keeps the tween's handle.
      auto fn = std::move(t.opts_.onComplete);
      t.opts_.onComplete = nullptr;
      fn();
    }
    t.onValue_ = nullptr;
    return true;
  }
  return false;
}

void TweenManager::update(std::int64_t tick) {
  const std::int64_t dt = tick - now_;
  now_ = tick;
  updating_ = true;
  for (std::size_t i = 0; i < tweens_.size(); ++i) {
    auto& t = *tweens_[i];
    if (!t.isActive()) continue;
    if (t.paused_) {
      t.start_ += dt;  // a paused tween's clock stands still
      continue;
    }
    step(t, tick);
  }
  updating_ = false;
  std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) { return !t->isActive(); });
  // Their start_ is the current tick, so one tick has elapsed at their first step. Those cancelled
  // in the meantime are dropped here.
  for (auto& t : added_)
    if (t->isActive()) tweens_.push_back(std::move(t));
  added_.clear();
}

// Covers added_ as well, so a call from a callback also reaches tweens made earlier in the same
// update.
template <class F>
static void forTag(std::vector<std::shared_ptr<Tween>>& a, std::vector<std::shared_ptr<Tween>>& b,
                   const std::string& tag, F f) {
  for (auto& t : a)
    if (t->tag() == tag) f(*t);
  for (auto& t : b)
    if (t->tag() == tag) f(*t);
}

void TweenManager::cancelTag(const std::string& tag) {
  forTag(tweens_, added_, tag, [](Tween& t) { t.cancel(); });
}
void TweenManager::pauseTag(const std::string& tag) {
  forTag(tweens_, added_, tag, [](Tween& t) { t.pause(); });
}
void TweenManager::resumeTag(const std::string& tag) {
  forTag(tweens_, added_, tag, [](Tween& t) { t.resume(); });
}

// Number tweens have no target and are passed over. A null obj matches tweens whose object no
// longer exists.
void TweenManager::cancelFor(const DisplayObject* obj) {
  auto f = [obj](std::vector<std::shared_ptr<Tween>>& v) {
    for (auto& t : v)
      if (t->hasTarget_ && t->target_.lock().get() == obj) t->cancel();
  };
  f(tweens_);
  f(added_);
}

void TweenManager::pauseAll() {
  for (auto& t : tweens_) t->pause();
  for (auto& t : added_) t->pause();
}
void TweenManager::resumeAll() {
  for (auto& t : tweens_) t->resume();
  for (auto& t : added_) t->resume();
}
void TweenManager::cancelAll() {
  for (auto& t : tweens_) t->cancel();
  for (auto& t : added_) t->cancel();
}
std::size_t TweenManager::activeCount() const {
  std::size_t n = 0;
  for (auto& t : tweens_) n += t->isActive();
  for (auto& t : added_) n += t->isActive();
  return n;
}
void TweenManager::clear() {
  cancelAll();
  // During an update the loop still holds a reference to the current tween, so the lists stay and
  // update() erases the cancelled entries at its end.
  if (!updating_) {
    tweens_.clear();
    added_.clear();
  }
  now_ = 0;
}

}  // namespace engine
