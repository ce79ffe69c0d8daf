// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/runtime.h"

#include <algorithm>

#include "engine/display/display.h"
#include "engine/display/group.h"
#include "engine/display/text.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/system/device.h"
#include "engine/system/files.h"

namespace engine {

// Owns the managers of the process, steps them from tick() and empties them in reset(). The clock
// advances first, so everything stepped in a tick sees the same time. Changes that would disturb a
// list being walked go through defer() and run once the walks are over.
nlohmann::json DumpProviders::get(const std::string& name) const {
  auto it = providers_.find(name);
  if (it == providers_.end()) return nullptr;
  return it->second();
}

nlohmann::json DumpProviders::all() const {
  nlohmann::json j = nlohmann::json::object();
  for (auto& [k, fn] : providers_) j[k] = fn();
  return j;
}

Runtime::Runtime()
    : stage_(std::make_shared<Group>()),
      scenes_(std::make_unique<SceneManager>()),
      input_(std::make_unique<Input>()),
      files_(std::make_unique<Files>()),
      device_(std::make_unique<Device>()),
      display_(std::make_unique<Display>()) {
  stage_->name = "stage";
  stage_->isStage_ = true;
}

Runtime::~Runtime() {
  // Drop the display tree before the renderer its textures belong to.
  reset();
  display_->close();
  Text::closeFonts();
}

std::shared_ptr<Group> Runtime::stage() { return stage_; }
SceneManager& Runtime::scenes() { return *scenes_; }
Input& Runtime::input() { return *input_; }
Files& Runtime::files() { return *files_; }
Device& Runtime::device() { return *device_; }
Display& Runtime::display() { return *display_; }

ListenerId Runtime::addEnterFrame(std::function<void()> fn) { return enterFrame_.add(std::move(fn)); }
void Runtime::removeEnterFrame(ListenerId id) { enterFrame_.remove(id); }

void Runtime::addSystem(std::shared_ptr<System> s) {
  if (!s) return;
  // Adding the same system again changes nothing, so it is still stepped once a tick.
  if (std::find(systems_.begin(), systems_.end(), s) == systems_.end()) systems_.push_back(std::move(s));
}

void Runtime::removeSystem(const std::shared_ptr<System>& s) {
  // Deferred, as a system may remove itself while it is being stepped.
  defer([this, s] { std::erase(systems_, s); });
}

void Runtime::defer(std::function<void()> fn) { deferred_.push_back(std::move(fn)); }

void Runtime::flushDeferred() {
  // Deferred work may defer more; run until it settles (bounded, in case of a loop).
  for (int round = 0; round < 16 && !deferred_.empty(); ++round) {
    // Taken out first, so work deferred by these callbacks lands in an empty deferred_ and waits
    // for the next round instead of growing the vector being walked.
    auto batch = std::move(deferred_);
    deferred_.clear();
    for (auto& fn : batch) fn();
  }
}

void Runtime::tick() {
  clock_.advance();
  // Copy: a system may add or remove systems while stepping.
  auto systems = systems_;
  for (auto& s : systems) s->beforeTick();
  enterFrame_.each([](auto& fn) {
    fn();
    return false;
  });
  timers_.update(clock_.ticks());
  tweens_.update(clock_.ticks());
  scenes_->update(clock_.ticks());
  // Uses the same copy as beforeTick: a system added during this tick is first stepped in the next
  // one, and one removed meanwhile still gets this call.
  for (auto& s : systems) s->afterTick();
  flushDeferred();
}

void Runtime::shutdownSystems() {
  auto systems = std::move(systems_);
  systems_.clear();
  for (auto& s : systems) s->shutdown();
}

// The random generator, the headless flag and the pace keep their values.
void Runtime::reset() {
  // Systems go first, while the scenes, timers and stage they may use are still intact.
  shutdownSystems();
  scenes_->clear();
  input_->clear();
  stage_->removeAll();
  timers_.clear();
  tweens_.clear();
  events_.clear();
  enterFrame_.clear();
  // Runs what the steps above deferred; anything still queued after the 16 rounds is dropped by
  // the clear that follows.
  flushDeferred();
  deferred_.clear();
  dump_.clear();
  settings_.clear();
  device_->clear();
  display_->clearListeners();
  // The timers and tweens have set their own time back to 0 in clear(), so the clock must restart
  // too, or their next update would see a huge step.
  clock_.reset();
  io_ = 0;
  exitRequested_ = false;
}

Runtime& rt() {
  static Runtime r;
  return r;
}

}  // namespace engine
