// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one runtime of the process: clock, tick subscriptions, systems and every manager.
// Include engine/engine.h for all of the engine at once.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/clock.h"
#include "engine/core/events.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/settings.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/core/types.h"

namespace engine {

class Group;
class SceneManager;
class Input;
class Files;
class Device;
class Display;

// A service stepped by the runtime every tick (physics, audio, HTTP...).
class System {
 public:
  virtual ~System() = default;
  virtual void beforeTick() {}  // before timers, tweens and enterFrame
  virtual void afterTick() {}   // after them, before deferred work runs
  virtual void shutdown() {}    // once, when the app ends (or the runtime is reset)
};

// Named top-level fields of the headless driver's state dump.
class DumpProviders {
 public:
  using Fn = std::function<nlohmann::json()>;
  void add(const std::string& name, Fn fn) { providers_[name] = std::move(fn); }  // replaces
  void remove(const std::string& name) { providers_.erase(name); }
  bool has(const std::string& name) const { return providers_.count(name) != 0; }
  nlohmann::json get(const std::string& name) const;  // null when absent
  nlohmann::json all() const;
  void clear() { providers_.clear(); }

 private:
  std::map<std::string, Fn> providers_;
};

class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Clock& clock() { return clock_; }
  TimerManager& timers() { return timers_; }
  TweenManager& tweens() { return tweens_; }
  EventBus& events() { return events_; }
  Random& random() { return random_; }
  Settings& settings() { return settings_; }
  DumpProviders& dumpProviders() { return dump_; }
  std::shared_ptr<Group> stage();
  SceneManager& scenes();
  Input& input();
  Files& files();
  Device& device();
  Display& display();

  ListenerId addEnterFrame(std::function<void()> fn);
  void removeEnterFrame(ListenerId id);
  void addSystem(std::shared_ptr<System> s);
  void removeSystem(const std::shared_ptr<System>& s);

  // Runs fn after the current dispatch (at the end of the tick, or at once when idle and
  // flushDeferred is called). The way to undo things from inside callbacks.
  void defer(std::function<void()> fn);
  void flushDeferred();

  // One fixed tick: the clock, the systems' beforeTick, the enterFrame listeners, timers,
  // tweens, the scene manager, the systems' afterTick, then what was deferred.
  void tick();

  // Requests in flight (HTTP): while any is, the headless clock keeps to real time.
  void ioBegin() { ++io_; }
  void ioEnd() {
    if (io_ > 0) --io_;
  }
  int ioInFlight() const { return io_; }

  // How many ticks the frame loops run for each tick of time that passes: 1 normally, 0 to
  // hold the game still (frames are still drawn and input still arrives), 2 to play it at
  // double speed. The ticks are the same either way; only how fast they come changes.
  void setPace(int ticksPerTick) { pace_ = ticksPerTick < 0 ? 0 : ticksPerTick > 4 ? 4 : ticksPerTick; }
  int pace() const { return pace_; }

  bool headless() const { return headless_; }
  void setHeadless(bool h) { headless_ = h; }
  bool exitRequested() const { return exitRequested_; }
  void requestExit() { exitRequested_ = true; }

  // Back to a fresh state (tests): shuts systems down, drops scenes, display tree, timers...
  void reset();

 private:
  void shutdownSystems();
  Clock clock_;
  TimerManager timers_;
  TweenManager tweens_;
  EventBus events_;
  Random random_;
  Settings settings_;
  DumpProviders dump_;
  std::shared_ptr<Group> stage_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<Files> files_;
  std::unique_ptr<Device> device_;
  std::unique_ptr<Display> display_;
  ListenerList<std::function<void()>> enterFrame_;
  std::vector<std::shared_ptr<System>> systems_;
  std::vector<std::function<void()>> deferred_;
  int io_ = 0;
  bool headless_ = true, exitRequested_ = false;
  int pace_ = 1;
};

Runtime& rt();

}  // namespace engine
