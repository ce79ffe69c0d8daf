// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/timer.h"

#include <algorithm>

#include "engine/core/clock.h"

namespace engine {
namespace {
constexpr double kEps = 1e-6;
}

void Timer::pause() {
  if (!isActive() || paused_) return;
  paused_ = true;
}

void Timer::resume() {
  if (!isActive() || !paused_) return;
  paused_ = false;
}

void Timer::cancel() { cancelled_ = true; }

std::shared_ptr<Timer> TimerManager::performWithDelay(double ms, std::function<void(int)> fn, int iterations) {
  auto t = std::make_shared<Timer>();
  t->delay_ = std::max(0.0, ms);
  t->iterations_ = iterations <= 0 ? 0 : iterations;
  t->origin_ = now_;
  t->nextFire_ = t->delay_;
  t->fn_ = std::move(fn);
  if (updating_)
    added_.push_back(t);
  else
    timers_.push_back(t);
  return t;
}

void TimerManager::update(std::int64_t tick) {
  const std::int64_t dt = tick - now_;
  now_ = tick;
  updating_ = true;
  for (std::size_t i = 0; i < timers_.size(); ++i) {
    Timer& t = *timers_[i];
    if (!t.isActive()) continue;
    if (t.paused_) {
      // A paused timer keeps its remaining time: its origin moves along with the clock.
      t.origin_ += dt;
      continue;
    }
    const double now = static_cast<double>(tick - t.origin_) * kTickMs;
    if (now + kEps < t.nextFire_) continue;
    ++t.count_;
    bool last = t.iterations_ != 0 && t.count_ >= t.iterations_;
    if (last) t.done_ = true;
    t.nextFire_ += t.delay_;
    if (t.nextFire_ < now - kEps) t.nextFire_ = now;  // at most one firing a tick, no backlog
    if (t.fn_) {
      auto fn = t.fn_;  // the callback may cancel (or drop) its own timer
      fn(t.count_);
    }
    if (last) timers_[i]->fn_ = nullptr;  // let captured objects go
  }
  updating_ = false;
  std::erase_if(timers_, [](const std::shared_ptr<Timer>& t) { return !t->isActive(); });
  if (!added_.empty()) {
    for (auto& t : added_) {
      // Created during this tick: its delay counts from now.
      if (t->isActive()) timers_.push_back(std::move(t));
    }
    added_.clear();
  }
}

void TimerManager::pauseAll() {
  for (auto& t : timers_) t->pause();
  for (auto& t : added_) t->pause();
}
void TimerManager::resumeAll() {
  for (auto& t : timers_) t->resume();
  for (auto& t : added_) t->resume();
}
void TimerManager::cancelAll() {
  for (auto& t : timers_) t->cancel();
  for (auto& t : added_) t->cancel();
}

std::size_t TimerManager::activeCount() const {
  std::size_t n = 0;
  for (auto& t : timers_) n += t->isActive();
  for (auto& t : added_) n += t->isActive();
  return n;
}

void TimerManager::clear() {
  cancelAll();
  if (!updating_) {
    timers_.clear();
    added_.clear();
  }
  now_ = 0;
}

}  // namespace engine
