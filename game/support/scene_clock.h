// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The timers and tweens of one scene's run (or of a level and its actors), owned together:
// they pause and resume together and are cancelled together, at the latest when the owner
// goes. A handle kept for itself (a hold, a hint, a repeating sound) sits in a HandleSlot,
// which cancels the handle it held when given another; the handle is also added to the
// clock so that it pauses and ends with the rest. A listener kept for itself sits in a
// ListenerSlot, which takes it off the same way.
//
//   clock_.add(rt().timers().performWithDelay(400, ...));
//   hintTimer_.set(clock_.add(rt().timers().performWithDelay(5000, ...)));
//
// A clock that is paused keeps what it is given paused until it resumes: a wait or a glide
// started by something that was still finishing as the level paused holds with the rest.
// Frame animations join too (a bomb's explosion), held on their frame.
//
// Overlays (the popup and credit scenes) own no clock of their own for what must pause and
// end with the scene beneath them: they use that scene's clock (clockBeneath in
// scenes/scene_kit.h).
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/timer.h"
#include "engine/core/types.h"
#include "engine/core/tween.h"

namespace game::libMovie {
class Anim;
}

namespace engine {
class Scene;
class DisplayObject;
struct Event;
struct TouchEvent;
struct TapEvent;
}  // namespace engine

namespace game {

class SceneClock {
 public:
  using TimerPtr = std::shared_ptr<engine::Timer>;
  using TweenPtr = std::shared_ptr<engine::Tween>;

  SceneClock() = default;
  SceneClock(const SceneClock&) = delete;
  SceneClock& operator=(const SceneClock&) = delete;
  ~SceneClock() { cancelAll(); }

  // Keeps the handle (null is ignored) and returns it. Handles that have finished are
  // dropped first, so a long level does not pile up dead entries.
  TimerPtr add(TimerPtr t);
  TweenPtr add(TweenPtr t);
  // A frame animation, held weakly: it pauses and resumes with the clock and stops with it.
  void add(const std::shared_ptr<libMovie::Anim>& a);

  // Pause and resume skip handles that have already finished.
  void pauseAll();
  void resumeAll();
  // Cancels every handle and forgets them all.
  void cancelAll();

  const std::vector<TimerPtr>& timers() const { return timers_; }
  const std::vector<TweenPtr>& tweens() const { return tweens_; }
  std::size_t activeTimers() const;
  std::size_t activeTweens() const;

  // {"timer": {"count", "active"}, "tween": {"count", "active"}, "paused"}
  nlohmann::json dump() const;

 private:
  std::vector<TimerPtr> timers_;
  std::vector<TweenPtr> tweens_;
  std::vector<std::weak_ptr<libMovie::Anim>> anims_;
  bool paused_ = false;
};

// One handle kept for itself. Setting another cancels the one held; the slot cancels what it
// holds when it goes.
template <class Handle>
class HandleSlot {
 public:
  using Ptr = std::shared_ptr<Handle>;
  HandleSlot() = default;
  HandleSlot(const HandleSlot&) = delete;
  HandleSlot& operator=(const HandleSlot&) = delete;
  // A move hands the handle over; the slot moved into cancels what it held before.
  HandleSlot(HandleSlot&& o) noexcept : h_(std::move(o.h_)) {}
  HandleSlot& operator=(HandleSlot&& o) noexcept {
    if (this != &o) set(std::move(o.h_));
    return *this;
  }
  ~HandleSlot() { cancel(); }

  void set(Ptr h) {
    if (h_ && h_ != h) h_->cancel();
    h_ = std::move(h);
  }
  void cancel() {
    auto old = std::move(h_);
    h_.reset();
    if (old) old->cancel();
  }
  // Pause and resume act on the handle held, if any.
  void pause() const {
    if (h_) h_->pause();
  }
  void resume() const {
    if (h_) h_->resume();
  }
  bool isActive() const { return h_ && h_->isActive(); }
  explicit operator bool() const { return static_cast<bool>(h_); }
  Handle* operator->() const { return h_.get(); }
  const Ptr& get() const { return h_; }

 private:
  Ptr h_;
};

using TimerSlot = HandleSlot<engine::Timer>;
using TweenSlot = HandleSlot<engine::Tween>;

// One listener kept for itself, with the way to take it off again (whatever it listens
// to: the key controller, a display object's touches, the frame tick). Setting another
// takes off the one held; the slot takes off what it holds when it goes.
class ListenerSlot {
 public:
  using Remove = std::function<void(engine::ListenerId)>;
  ListenerSlot() = default;
  ListenerSlot(const ListenerSlot&) = delete;
  ListenerSlot& operator=(const ListenerSlot&) = delete;
  // A move hands the listener over; the slot moved into takes off what it held before.
  ListenerSlot(ListenerSlot&& o) noexcept : id_(o.id_), remove_(std::move(o.remove_)) {
    o.id_ = 0;
    o.remove_ = {};
  }
  ListenerSlot& operator=(ListenerSlot&& o) noexcept {
    if (this != &o) {
      remove();
      id_ = o.id_;
      remove_ = std::move(o.remove_);
      o.id_ = 0;
      o.remove_ = {};
    }
    return *this;
  }
  ~ListenerSlot() { remove(); }

  void set(engine::ListenerId id, Remove remove) {
    this->remove();
    id_ = id;
    remove_ = id ? std::move(remove) : Remove{};
  }
  void remove() {
    const auto id = id_;
    auto fn = std::move(remove_);
    id_ = 0;
    remove_ = {};
    if (id && fn) fn(id);
  }
  bool isSet() const { return id_ != 0; }
  engine::ListenerId id() const { return id_; }

 private:
  engine::ListenerId id_ = 0;
  Remove remove_;
};

// The listeners a slot keeps most often. Each takes off what the slot held first, then
// adds the new one. A touch or tap listener is taken off the object it was added to (if
// that still exists).
void listenEnterFrame(ListenerSlot& slot, std::function<void()> fn);
void listenEvent(ListenerSlot& slot, std::string name, std::function<bool(const engine::Event&)> fn);
void listenTouch(ListenerSlot& slot, const std::shared_ptr<engine::DisplayObject>& obj,
                 std::function<bool(engine::TouchEvent&)> fn);
void listenTap(ListenerSlot& slot, const std::shared_ptr<engine::DisplayObject>& obj,
               std::function<bool(engine::TapEvent&)> fn);

// A full-screen scene that owns the clock of its run.
class ClockOwner {
 public:
  virtual ~ClockOwner() = default;
  virtual SceneClock& clock() = 0;
};

// The clock of a scene that owns one; null for none (or no scene).
SceneClock* clockOf(const std::shared_ptr<engine::Scene>& scene);

}  // namespace game
