// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Scenes by identifier, their hooks, go-to with effects, and one modal overlay at a time.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class Group;
class Tween;

class Scene {
 public:
  virtual ~Scene() = default;
  std::shared_ptr<Group> view() const { return view_; }
  const std::string& id() const { return id_; }

  virtual void create(const nlohmann::json& /*params*/) {}
  virtual void willShow(const nlohmann::json& /*params*/) {}
  virtual void didShow(const nlohmann::json& /*params*/) {}
  virtual void willHide() {}
  virtual void didHide() {}
  virtual void destroy() {}
  // On the scene beneath an overlay.
  virtual void overlayBegan(const std::string& /*overlayId*/, const nlohmann::json& /*params*/) {}
  virtual void overlayEnded(const std::string& /*overlayId*/) {}
  virtual bool backPressed() { return false; }  // false: not handled

 private:
  friend class SceneManager;
  std::shared_ptr<Group> view_;
  std::string id_;
};

struct GotoOptions {
  std::string effect;  // "" (none), "fade", "crossFade", "slideLeft|Right|Up|Down"
  double time = 500;
  nlohmann::json params;
};

struct OverlayOptions {
  bool isModal = true;
  std::string effect;  // "" , "fade", "slideUp", "slideDown", "slideLeft", "slideRight"
  double time = 500;
  nlohmann::json params;
};

class SceneManager {
 public:
  using Factory = std::function<std::shared_ptr<Scene>()>;

  void registerScene(const std::string& id, Factory f);
  bool isRegistered(const std::string& id) const { return factories_.count(id) != 0; }

  // false (logged) for an unknown id or while a change is under way to the same scene.
  // A shown overlay is hidden first, without effect.
  bool gotoScene(const std::string& id, GotoOptions opts = {});
  // Creates the scene (create hook) without showing it.
  bool loadScene(const std::string& id, const nlohmann::json& params = {});
  // Destroys a scene that is not current (destroy hook, view removed).
  bool removeScene(const std::string& id);
  std::string currentId() const;                            // "" before the first scene
  std::shared_ptr<Scene> current() const;                   // the scene beneath any overlay
  std::shared_ptr<Scene> get(const std::string& id) const;  // loaded scene or null
  bool isLoaded(const std::string& id) const { return scenes_.count(id) != 0; }

  bool showOverlay(const std::string& id, OverlayOptions opts = {});
  bool hideOverlay(const std::string& effect = "", double time = 0);
  std::string overlayId() const;  // "" when none
  std::shared_ptr<Scene> overlay() const { return overlay_; }
  bool isTransitioning() const { return transitions_ > 0; }

  // Destroy the scene being left on every change.
  bool purgeOnSceneChange = false;

  // The layer scenes are drawn in (at the bottom of the stage) and the overlay layer above it.
  std::shared_ptr<Group> sceneLayer();
  std::shared_ptr<Group> overlayLayer();
  void clear();  // destroys everything (runtime reset)
  // Advances running effects; called by the runtime once a tick (not through the tween
  // manager, so a game that cancels every tween cannot strand a scene change).
  void update(std::int64_t tick);  // once a tick, with the clock's tick count
  // Ends every running effect at once, running its end hooks.
  void finishTransitions();

 private:
  struct Transition {
    std::int64_t start = 0;  // ticks: an effect lasts as many ticks whenever it runs
    double time = 0;
    std::function<void(double)> step;  // eased progress 0..1
    std::function<void()> done;
  };
  std::shared_ptr<Scene> ensureCreated(const std::string& id, const nlohmann::json& params);
  void destroyScene(const std::shared_ptr<Scene>& s);
  void run(double time, std::function<void(double)> step, std::function<void()> done);
  void hideOverlayNow(const std::string& effect, double time);
  std::map<std::string, Factory> factories_;
  std::map<std::string, std::shared_ptr<Scene>> scenes_;
  std::shared_ptr<Scene> current_, overlay_;
  std::shared_ptr<Group> sceneLayer_, overlayLayer_;
  std::vector<Transition> running_;
  int transitions_ = 0;
  std::int64_t now_ = 0;
  std::uint64_t changes_ = 0;  // bumps on every go-to, so a hook that went elsewhere is seen
};

}  // namespace engine
