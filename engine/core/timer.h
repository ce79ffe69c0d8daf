// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Timers on the virtual clock. A timer fires at most once a tick, with its 1-based count.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class TimerManager;

class Timer {
 public:
  void pause();
  void resume();
  void cancel();
  bool isActive() const { return !cancelled_ && !done_; }  // not cancelled, not finished
  bool isPaused() const { return paused_; }
  int count() const { return count_; }            // times fired so far
  int iterations() const { return iterations_; }  // 0: endless

 private:
  friend class TimerManager;
  // Deadlines in ms from the tick the timer counts from (origin_): the same delays fire at
  // the same ticks whenever in the clock's life they were set.
  double delay_ = 0, nextFire_ = 0;
  std::int64_t origin_ = 0;
  int iterations_ = 1, count_ = 0;
  bool paused_ = false, cancelled_ = false, done_ = false;
  std::function<void(int)> fn_;
};

class TimerManager {
 public:
  // iterations 0 or -1: endless. The callback gets how many times it has fired (1, 2, ...).
  std::shared_ptr<Timer> performWithDelay(double ms, std::function<void(int count)> fn, int iterations = 1);
  void update(std::int64_t tick);  // called once a tick by the runtime, with the clock's tick count
  void pauseAll();
  void resumeAll();
  void cancelAll();
  std::size_t activeCount() const;
  void clear();

 private:
  std::vector<std::shared_ptr<Timer>> timers_;
  std::vector<std::shared_ptr<Timer>> added_;  // created during update: join after it
  bool updating_ = false;
  std::int64_t now_ = 0;
};

}  // namespace engine
