// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/events.h"

#include <algorithm>

namespace engine {

// Delivers named events to listeners while letting callbacks add, remove or clear listeners
// mid-run. Removal only marks an entry dead while depth_ is above zero; the outermost dispatch
// erases the marked entries, so indexes stay valid in nested dispatches.
ListenerId EventBus::add(std::string name, std::function<bool(const Event&)> fn) {
  ListenerId id = next_++;
  entries_.push_back({id, std::move(name), std::move(fn), false});
  return id;
}

void EventBus::remove(ListenerId id) {
  for (auto& e : entries_)
    if (e.id == id) e.dead = true;
  if (depth_ == 0) std::erase_if(entries_, [](const Entry& e) { return e.dead; });
}

bool EventBus::dispatch(const Event& ev) {
  ++depth_;
  bool handled = false;
  std::size_t n = entries_.size();  // listeners added meanwhile wait for the next event
  for (std::size_t i = 0; i < n && !handled; ++i) {
    if (entries_[i].dead || entries_[i].name != ev.name) continue;
    // Copied, as the callback may add a listener and make the vector reallocate under the running
    // function.
    auto fn = entries_[i].fn;
    handled = fn(ev);
  }
  if (--depth_ == 0) std::erase_if(entries_, [](const Entry& e) { return e.dead; });
  return handled;
}

std::size_t EventBus::listenerCount(const std::string& name) const {
  return std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return !e.dead && e.name == name; });
}

void EventBus::clear() {
  for (auto& e : entries_) e.dead = true;
  if (depth_ == 0) entries_.clear();
}

}  // namespace engine
