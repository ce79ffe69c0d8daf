// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Application-wide named events.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/types.h"

namespace engine {

struct Event {
  std::string name;
  nlohmann::json data;
};

class EventBus {
 public:
  // Listeners run in the order they were added; one returning true stops the dispatch.
  ListenerId add(std::string name, std::function<bool(const Event&)> fn);
  void remove(ListenerId id);
  bool dispatch(const Event& e);
  std::size_t listenerCount(const std::string& name) const;
  void clear();

 private:
  struct Entry {
    ListenerId id;
    std::string name;
    std::function<bool(const Event&)> fn;
    bool dead = false;
  };
  std::vector<Entry> entries_;
  int depth_ = 0;
  ListenerId next_ = 1;
};

// An ordered list of callbacks that tolerates removal (and addition) while it runs.
template <class Fn>
class ListenerList {
 public:
  ListenerId add(Fn fn) {
    ListenerId id = next_++;
    items_.push_back({id, std::move(fn), false});
    return id;
  }
  void remove(ListenerId id) {
    for (auto& it : items_)
      if (it.id == id) it.dead = true;
    if (depth_ == 0) compact();
  }
  bool empty() const {
    for (auto& it : items_)
      if (!it.dead) return false;
    return true;
  }
  void clear() {
    for (auto& it : items_) it.dead = true;
    if (depth_ == 0) compact();
  }
  // Calls f(fn) for each live entry added before the call; f returns true to stop.
  template <class F>
  bool each(F&& f) {
    ++depth_;
    bool stopped = false;
    std::size_t n = items_.size();
    for (std::size_t i = 0; i < n && !stopped; ++i) {
      if (items_[i].dead) continue;
      Fn fn = items_[i].fn;  // copy: the entry may move if the vector grows
      stopped = f(fn);
    }
    if (--depth_ == 0) compact();
    return stopped;
  }

 private:
  struct Item {
    ListenerId id;
    Fn fn;
    bool dead;
  };
  void compact() {
    std::erase_if(items_, [](const Item& i) { return i.dead; });
  }
  std::vector<Item> items_;
  int depth_ = 0;
  ListenerId next_ = 1;
};

}  // namespace engine
