// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scene/scene.h"

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/display/group.h"
#include "engine/input/input.h"

namespace engine {

namespace {
// Builds scenes from registered factories, switches between them and lays one overlay at a time
// above the current one. A change first ends whatever effect is running, calls the early hooks,
// then hands run() a step and an end callback. update() advances the steps once a tick, and the
// end callback fires the late hooks; with no effect it fires at once, inside the call. Hooks may
// start a change of their own, so current_, overlay_ or changes_ is compared again after them.
constexpr double W = Display::kCanvasW, H = Display::kCanvasH;

// Undoes what an effect may have left on a view, since views are kept and shown again.
void restore(Group& v) {
  v.x = 0;
  v.y = 0;
  v.alpha = 1;
}

// Where an effect starts the incoming view (dx, dy) and sends the outgoing one.
bool slideOffsets(const std::string& e, double& inX, double& inY, double& outX, double& outY, bool& moveOld) {
  inX = inY = outX = outY = 0;
  // The slide names push the old view out; the from names set this to false, so the new view moves
  // in over a resting one.
  moveOld = true;
  if (e == "slideLeft") {
    inX = W;
    outX = -W;
  } else if (e == "slideRight") {
    inX = -W;
    outX = W;
  } else if (e == "slideUp") {
    inY = H;
    outY = -H;
  } else if (e == "slideDown") {
    inY = -H;
    outY = H;
  } else if (e == "fromRight") {
    inX = W;
    moveOld = false;
  } else if (e == "fromLeft") {
    inX = -W;
    moveOld = false;
  } else if (e == "fromBottom") {
    inY = H;
    moveOld = false;
  } else if (e == "fromTop") {
    inY = -H;
    moveOld = false;
  } else
    return false;
  return true;
}
}  // namespace

// Registering an id again replaces its factory, but a scene already created under that id stays in
// use.
void SceneManager::registerScene(const std::string& id, Factory f) { factories_[id] = std::move(f); }

std::shared_ptr<Group> SceneManager::sceneLayer() {
  auto stage = rt().stage();
  // A layer that has fallen off the stage is put back as the same group, not rebuilt.
  if (!sceneLayer_ || !sceneLayer_->isOnStage()) {
    if (!sceneLayer_) {
      sceneLayer_ = std::make_shared<Group>();
      sceneLayer_->name = "scenes";
    }
    stage->insert(0, sceneLayer_);
  }
  return sceneLayer_;
}

std::shared_ptr<Group> SceneManager::overlayLayer() {
  auto layer = sceneLayer();
  if (!overlayLayer_ || !overlayLayer_->isOnStage()) {
    if (!overlayLayer_) {
      overlayLayer_ = std::make_shared<Group>();
      overlayLayer_->name = "overlays";
    }
    auto stage = rt().stage();
    // The index is looked up after sceneLayer() has put that layer on the stage, so the overlays
    // land directly above it.
    stage->insert(stage->indexOf(layer.get()) + 1, overlayLayer_);
  }
  return overlayLayer_;
}

// A scene that already exists is returned as it is: create does not run again and the new params
// are not used.
std::shared_ptr<Scene> SceneManager::ensureCreated(const std::string& id, const nlohmann::json& params) {
  auto it = scenes_.find(id);
  if (it != scenes_.end()) return it->second;
  auto f = factories_.find(id);
  if (f == factories_.end()) {
    log("scene: unknown scene " + id);
    return nullptr;
  }
  // An id can be registered with an empty function, so both the factory and its result are tested.
  auto s = f->second ? f->second() : nullptr;
  if (!s) {
    log("scene: factory of " + id + " made nothing");
    return nullptr;
  }
  s->id_ = id;
  s->view_ = std::make_shared<Group>();
  s->view_->name = id;
  // Stays hidden until a go-to or an overlay shows it, which lets loadScene prepare a scene
  // unseen.
  s->view_->isVisible = false;
  sceneLayer()->insert(s->view_);
  // Stored before the create hook, so a hook that asks for this id finds this scene instead of
  // building a second one.
  scenes_[id] = s;
  s->create(params);
  return s;
}

namespace {
void releaseFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}
}  // namespace

void SceneManager::destroyScene(const std::shared_ptr<Scene>& s) {
  if (!s) return;
  // The pointer is compared as well as the id, because a fresh scene may by now be stored under
  // the same id.
  auto it = scenes_.find(s->id_);
  if (it == scenes_.end() || it->second != s) return;  // already gone
  scenes_.erase(it);                                   // first, so a hook that asks for the id again gets a fresh scene
  s->destroy();
  if (s->view_) s->view_->removeSelf();
  // Often this runs inside one of the scene's own handlers (a popup's button going to the
  // map): keep the scene alive until the tick is over. Once it is gone, hand the freed
  // pages back to the system: a level's pictures and bodies are tens of megabytes, and
  // malloc would otherwise keep them as its high-water mark for the rest of the session.
  rt().defer([keep = s]() mutable {
    // Released before the trim; left to the lambda's own destruction, the scene would still hold
    // its memory while pages are handed back.
    keep.reset();
    releaseFreedMemory();
  });
}

// Queues an effect of time milliseconds. A time of zero or less runs the last step and the end
// callback before returning.
void SceneManager::run(double time, std::function<void(double)> step, std::function<void()> done) {
  if (time <= 0) {
    if (step) step(1);
    if (done) done();
    return;
  }
  // Puts the views at their starting places now, so they are not drawn at rest until the next
  // update.
  if (step) step(0);
  running_.push_back({now_, time, std::move(step), std::move(done)});
  transitions_ = static_cast<int>(running_.size());
  rt().input().setBlocked(true);  // no touches while scenes move
}

void SceneManager::update(std::int64_t tick) {
  // Kept current even when nothing runs, because run() stamps new effects with it.
  now_ = tick;
  if (running_.empty()) return;
  std::vector<Transition> finished;
  for (std::size_t i = 0; i < running_.size();) {
    auto& t = running_[i];
    // Linear progress, capped so that the last step gets exactly 1: 250 ms of ticks into a 500 ms
    // effect gives 0.5. Steps that want easing apply it themselves.
    double k = std::min(1.0, static_cast<double>(tick - t.start) * kTickMs / t.time);
    if (t.step) t.step(k);
    if (k >= 1) {
      // Set aside rather than called here: an end callback may call run(), which would grow
      // running_ during this loop.
      finished.push_back(std::move(t));
      running_.erase(running_.begin() + i);
    } else {
      ++i;
    }
  }
  transitions_ = static_cast<int>(running_.size());
  // Unblocked before the end callbacks, so that one which starts a further effect, as the first
  // half of a fade does, blocks touches again and stays blocked.
  if (running_.empty()) rt().input().setBlocked(false);
  for (auto& t : finished)
    if (t.done) t.done();
}

void SceneManager::finishTransitions() {
  // End callbacks can queue more effects, hence the rounds. A fade caught in its first half takes
  // two: the first ends the fade-out and queues the fade-in, the second ends that and runs the
  // late hooks. The limit of 8 stops hooks that keep starting effects from looping forever.
  for (int round = 0; round < 8 && !running_.empty(); ++round) {
    auto batch = std::move(running_);
    running_.clear();
    transitions_ = 0;
    rt().input().setBlocked(false);
    for (auto& t : batch) {
      if (t.step) t.step(1);
      if (t.done) t.done();
    }
  }
}

bool SceneManager::gotoScene(const std::string& id, GotoOptions opts) {
  if (!isRegistered(id)) {
    log("scene: unknown scene " + id);
    return false;
  }
  // Comes before the check for the same scene, since the end hooks run here may change current_.
  finishTransitions();  // a change still under way ends first
  if (current_ && current_->id_ == id) {
    log("scene: " + id + " is already the current scene");
    return false;
  }
  if (overlay_) hideOverlayNow("", 0);
  // A nested go-to raises changes_ past this copy, which is how the tests after willHide and
  // create notice it.
  std::uint64_t change = ++changes_;
  auto old = current_;
  if (old) old->willHide();
  if (change != changes_) return true;  // the hook went somewhere else
  auto next = ensureCreated(id, opts.params);
  if (!next) return false;
  if (change != changes_) return true;  // create went somewhere else: that change stands
  current_ = next;
  rt().display().snapAll();  // a new scene is drawn where it is, not swept in from the old one
  auto view = next->view_;
  sceneLayer()->insert(view);  // on top of the scene being left
  // The view may still be shifted or faded from an earlier effect.
  restore(*view);
  view->isVisible = true;
  next->willShow(opts.params);
  // If willShow of B went to C, the nested call has already treated B as the scene being left, so
  // B's own effect must not start.
  if (current_ != next) return true;  // a hook went somewhere else meanwhile

  nlohmann::json params = opts.params;
  // May run many ticks later, so it holds its own references and params, and checks afresh what is
  // still current.
  auto finish = [this, old, next, params] {
    // The old scene may have become current again in the meantime, and must then stay visible.
    if (old && old != current_) {
      if (old->view_) {
        old->view_->isVisible = false;
        restore(*old->view_);
      }
      // A scene removed while the effect ran has had its destroy hook, so it gets no didHide.
      if (scenes_.count(old->id_) && scenes_[old->id_] == old) {
        old->didHide();
        if (purgeOnSceneChange) destroyScene(old);
      }
    }
    // Tested after didHide, which may itself have gone to another scene.
    if (current_ == next && next->view_) {
      restore(*next->view_);
      next->didShow(params);
    }
  };

  std::string e = opts.effect;
  double t = opts.time;
  auto oldView = old ? old->view_ : nullptr;
  double inX, inY, outX, outY;
  bool moveOld;
  if (e.empty() || t <= 0) {
    finish();
  } else if (e == "fade") {
    // The new view already lies on top and visible, so it is made transparent while the old one
    // fades. With a time of 500, each half takes 250 ms.
    view->alpha = 0;
    run(
        t / 2,
        [oldView](double k) {
          if (oldView) oldView->alpha = 1 - k;
        },
        [this, view, t, finish] {
          run(
              t / 2, [view](double k) { view->alpha = k; }, finish);
        });
  } else if (e == "crossFade") {
    run(
        t,
        [oldView, view](double k) {
          if (oldView) oldView->alpha = 1 - k;
          view->alpha = k;
        },
        finish);
  } else if (slideOffsets(e, inX, inY, outX, outY, moveOld)) {
    // Captures by value, as the offsets are locals that are gone when later ticks call the step.
    // For slideLeft at k = 0.5, OutQuad gives q = 0.75: the new view is at W/4 and the old at
    // -3W/4, still one canvas width apart.
    run(
        t,
        [=](double k) {
          double q = ease(Easing::OutQuad, k);
          view->x = inX * (1 - q);
          view->y = inY * (1 - q);
          if (oldView && moveOld) {
            oldView->x = outX * q;
            oldView->y = outY * q;
          }
        },
        finish);
  } else {
    log("scene: unknown effect " + e + ", changing at once");
    finish();
  }
  return true;
}

bool SceneManager::loadScene(const std::string& id, const nlohmann::json& params) {
  return ensureCreated(id, params) != nullptr;
}

bool SceneManager::removeScene(const std::string& id) {
  auto s = get(id);
  if (!s) return false;
  // The current scene is refused, as current_ would otherwise go on pointing at a destroyed scene.
  if (s == current_) {
    log("scene: cannot remove the current scene " + id);
    return false;
  }
  // Hiding without effect already destroys the overlay, and destroyScene below then finds it gone
  // and does nothing.
  if (s == overlay_) hideOverlayNow("", 0);
  destroyScene(s);
  return true;
}

std::string SceneManager::currentId() const { return current_ ? current_->id_ : std::string(); }
std::shared_ptr<Scene> SceneManager::current() const { return current_; }
std::shared_ptr<Scene> SceneManager::get(const std::string& id) const {
  auto it = scenes_.find(id);
  return it == scenes_.end() ? nullptr : it->second;
}
std::string SceneManager::overlayId() const { return overlay_ ? overlay_->id_ : std::string(); }

bool SceneManager::showOverlay(const std::string& id, OverlayOptions opts) {
  if (!isRegistered(id)) {
    log("scene: unknown overlay " + id);
    return false;
  }
  finishTransitions();
  if (current_ && current_->id_ == id) {
    log("scene: " + id + " is the current scene, not an overlay");
    return false;
  }
  if (overlay_) hideOverlayNow("", 0);  // one overlay at a time
  auto ov = ensureCreated(id, opts.params);
  if (!ov) return false;
  overlay_ = ov;
  auto view = ov->view_;
  // ensureCreated put the view in the scene layer; this moves it to the layer above.
  overlayLayer()->insert(view);
  restore(*view);
  view->isVisible = true;
  if (opts.isModal) rt().input().setModalRoot(view);
  ov->willShow(opts.params);
  if (auto parent = current_) parent->overlayBegan(id, opts.params);
  // Either hook may have hidden or replaced this overlay, and then its effect must not start.
  if (overlay_ != ov) return true;

  nlohmann::json params = opts.params;
  auto finish = [this, ov, params] {
    if (overlay_ == ov && ov->view_) {
      restore(*ov->view_);
      ov->didShow(params);
    }
  };
  const std::string& e = opts.effect;
  double t = opts.time;
  double sx = 0, sy = 0;
  // Only the overlay moves, so each slide name means the same as its from counterpart.
  if (e == "slideUp" || e == "fromBottom")
    sy = H;
  else if (e == "slideDown" || e == "fromTop")
    sy = -H;
  else if (e == "slideLeft" || e == "fromRight")
    sx = W;
  else if (e == "slideRight" || e == "fromLeft")
    sx = -W;
  if (e.empty() || t <= 0) {
    finish();
  } else if (e == "fade" || e == "crossFade") {
    run(
        t, [view](double k) { view->alpha = k; }, finish);
  } else if (sx != 0 || sy != 0) {
    run(
        t,
        [view, sx, sy](double k) {
          double q = ease(Easing::OutQuad, k);
          view->x = sx * (1 - q);
          view->y = sy * (1 - q);
        },
        finish);
  } else {
    log("scene: unknown effect " + e + ", showing at once");
    finish();
  }
  return true;
}

bool SceneManager::hideOverlay(const std::string& effect, double time) {
  if (!overlay_) return false;
  finishTransitions();
  // Ending the effects runs hooks such as didShow, which may have hidden the overlay already.
  if (!overlay_) return false;
  hideOverlayNow(effect, time);
  return true;
}

void SceneManager::hideOverlayNow(const std::string& e, double t) {
  auto ov = overlay_;
  if (!ov) return;
  // Cleared before the hooks, so a willHide that calls hideOverlay gets false instead of
  // recursing.
  overlay_ = nullptr;
  rt().input().setModalRoot(nullptr);
  ov->willHide();
  if (auto parent = current_) parent->overlayEnded(ov->id_);
  auto view = ov->view_;
  auto finish = [this, ov] {
    // Let go of the overlay before its last hook, so showing the same id from didHide
    // makes a fresh one rather than reusing this one.
    bool mine = scenes_.count(ov->id_) && scenes_[ov->id_] == ov;
    // With the entry erased, destroyScene would return early, so its steps are repeated below.
    if (mine) scenes_.erase(ov->id_);
    ov->didHide();
    if (mine) {
      ov->destroy();
      if (ov->view_) ov->view_->removeSelf();
      // The empty callback only holds a reference, keeping the overlay alive if one of its own
      // handlers is still running.
      rt().defer([ov] {});
    }
  };
  double ex = 0, ey = 0;
  if (e == "slideDown")
    ey = H;
  else if (e == "slideUp")
    ey = -H;
  else if (e == "slideLeft")
    ex = -W;
  else if (e == "slideRight")
    ex = W;
  // The slide names give the direction of leaving: slideUp ends at -H, above the canvas.
  if (e.empty() || t <= 0 || !view) {
    finish();
  } else if (e == "fade" || e == "crossFade") {
    run(
        t, [view](double k) { view->alpha = 1 - k; }, finish);
  } else if (ex != 0 || ey != 0) {
    run(
        t,
        [view, ex, ey](double k) {
          double q = ease(Easing::OutQuad, k);
          view->x = ex * q;
          view->y = ey * q;
        },
        finish);
  } else {
    log("scene: unknown effect " + e + ", hiding at once");
    finish();
  }
}

void SceneManager::clear() {
  // Dropped without their end callbacks, so pending didShow and didHide hooks do not run.
  running_.clear();
  transitions_ = 0;
  // Works on a copy, because destroyScene erases from scenes_.
  auto all = scenes_;
  overlay_ = nullptr;
  current_ = nullptr;
  for (auto& [id, s] : all) destroyScene(s);
  // Also drops scenes that a destroy hook created during the loop.
  scenes_.clear();
  factories_.clear();
  if (sceneLayer_) sceneLayer_->removeSelf();
  if (overlayLayer_) overlayLayer_->removeSelf();
  sceneLayer_.reset();
  overlayLayer_.reset();
  purgeOnSceneChange = false;
  now_ = 0;
}

}  // namespace engine
