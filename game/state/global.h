#pragma once
// The handle lists of the shared state and the whole of it as one: its reset and its dump.
// The records themselves live beside this file, one each, with the one module that writes
// them: game_config, options, progress, level_run, screen_flags, loaded_assets,
// display_scale.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/timer.h"
#include "engine/core/tween.h"

namespace game {

// ---------------------------------------------------------------------------------------
// Handle lists: `timer` and `tween` of global

// Handles kept in a list (most of them, appended at the end) or under a name ("songdanh",
// "botnuoc", ...). Pausing, resuming and cancelling act on both kinds at once. Handles may
// be null; they are skipped.
template <class Handle>
class HandleList {
 public:
  using Ptr = std::shared_ptr<Handle>;

  // Appends at the end; returns its 1-based position. Handles that have finished are
  // dropped first so that a long level does not pile up dead entries.
  int add(Ptr h) {
    if constexpr (requires(const Handle& x) { x.isActive(); }) {
      std::erase_if(list_, [](const Ptr& p) { return !p || !p->isActive(); });
    }
    list_.push_back(std::move(h));
    return static_cast<int>(list_.size());
  }

  // Keeps h under the name. A handle already there is cancelled: once its name is taken it
  // could no longer be reached, and an endless timer would run on for good.
  void set(const std::string& name, Ptr h) {
    auto it = named_.find(name);
    if (it != named_.end()) {
      if (it->second && it->second != h) it->second->cancel();
      if (h) {
        it->second = std::move(h);
      } else {
        named_.erase(it);
      }
    } else if (h) {
      named_.emplace(name, std::move(h));
    }
  }

  Ptr get(const std::string& name) const {
    auto it = named_.find(name);
    return it == named_.end() ? nullptr : it->second;
  }
  Ptr at(int position) const {  // 1-based
    if (position < 1 || position > static_cast<int>(list_.size())) return nullptr;
    return list_[static_cast<size_t>(position - 1)];
  }
  bool has(const std::string& name) const { return named_.count(name) != 0; }

  // Cancels and forgets the named handle.
  void remove(const std::string& name) {
    auto it = named_.find(name);
    if (it == named_.end()) return;
    if (it->second) it->second->cancel();
    named_.erase(it);
  }

  // Pause and resume skip handles that have already finished.
  void pauseAll() {
    forEach([](Handle& h) {
      if (alive(h)) h.pause();
    });
  }
  void resumeAll() {
    forEach([](Handle& h) {
      if (alive(h)) h.resume();
    });
  }
  // Cancels every handle and leaves the list empty.
  void cancelAll() {
    auto list = std::move(list_);
    auto named = std::move(named_);
    list_.clear();
    named_.clear();
    for (auto& p : list)
      if (p) p->cancel();
    for (auto& [name, p] : named)
      if (p) p->cancel();
  }

  size_t size() const { return list_.size(); }  // list entries
  bool empty() const { return list_.empty() && named_.empty(); }
  const std::vector<Ptr>& list() const { return list_; }
  const std::map<std::string, Ptr>& named() const { return named_; }

 private:
  static bool alive(const Handle& h) {
    if constexpr (requires { h.isActive(); }) {
      return h.isActive();
    } else {
      return true;
    }
  }
  template <class Fn>
  void forEach(Fn fn) {
    // Copies: a handle's pause may run code that adds to the list.
    auto list = list_;
    auto named = named_;
    for (auto& p : list)
      if (p) fn(*p);
    for (auto& [name, p] : named)
      if (p) fn(*p);
  }

  std::vector<Ptr> list_;
  std::map<std::string, Ptr> named_;
};

using TimerList = HandleList<engine::Timer>;
using TweenList = HandleList<engine::Tween>;

struct Global {
  TimerList timer;
  TweenList tween;
};

// The record, created on first use and never replaced.
Global& global();

// Cancels every timer and tween held in global and puts every shared record (configuration,
// options, progress, level run, screen flags, loaded assets, display scale) back to its
// initial value (tests, and a clean start-up).
void resetGlobal();

// Every field of the shared records, under the names of the state dump's "global";
// handles and fonts show as counts and names.
nlohmann::json dumpGlobal();

}  // namespace game
